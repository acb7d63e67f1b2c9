// update_quillet run as the suite runs it: in a working directory with its
// properties file, a registry file, and a patcher stand-in that records what it
// was given.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/child.h"
#include "platform/testing/other_user.h"
#include "platform/testing/scratch.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using plat::testing::ReadWholeFile;
using plat::testing::WriteWholeFile;

// Runs the launcher as a child process in a scratch directory and compares its exit code, its
// debug log and what the patcher recorded. The fixture's environment_ and properties_ are both the
// input of a run and the source of the expected lines, so a test changes them before it builds the
// child or the expectation. The log is put together from Head, one Attempt for each registry try,
// and Patcher. ExpectPatcherGot then reads the record the started patcher leaves.
constexpr uint32_t kRunLimitMs = 60000;
// Dashes, whatever the name says. The heading line is 27 + 19 + 27 = 73 characters with "
// PROPERTIES LOADED " between them, as long as kRule.
const std::string kStars(27, '-');
const std::string kRule(73, '-');

// A last line without its newline gets a mark, so that it fails a comparison instead of passing as
// whole: "a\nb" gives "a" and "b<no line end>". Empty text gives no lines.
Lines Split(const std::string& text) {
  Lines lines;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
  return lines;
}

void Append(Lines& to, const Lines& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Moves on by one character after a match, so overlapping matches count: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = plat::testing::MakeScratchDirectory("launcher");
    registry_ = (fs::path(dir_) / "registry.reg").string();
    record_ = (fs::path(dir_) / "patcher-record.txt").string();
    // This process writes the launcher's registry too.
    plat::SetEnvVar("PELORIN_REGISTRY", registry_.c_str());
    // PATH has to stay first: the planted java test drops the first entry to put its own PATH
    // there. The order matters elsewhere too, as the log and the record are compared entry by
    // entry.
    environment_ = {"PATH=/usr/bin:/bin", "PELORIN_REGISTRY=" + registry_, "HOME=" + dir_,
                    "PELORIN_RECORD_FILE=" + record_};
    // Head expects these lines in the log in this same order. The quotes around now stay in the
    // logged command line but are gone from the argument the patcher receives.
    properties_ = {"QL_JRE_REGISTRY_KEY=SOFTWARE\\Quillet\\JRE", "QL_JRE_REGISTRY_VALUE=JavaHome",
                   "QL_DEFAULT_JRE_DIR=" + dir_ + "/default-jre",
                   "QL_PATCHER_EXECUTABLE_PATH=" SAMPLE_PATCHER,
                   "QL_PATCHER_PARAMETERS=--update \"now\""};
  }
  void TearDown() override { plat::testing::RemoveScratchDirectory(dir_); }

  void WriteProperties(const std::string& path) {
    std::string text;
    for (const std::string& line : properties_)
      text += line + "\n";
    WriteWholeFile(path, text);
  }
  // The name the launcher opens in its working directory when the arguments name no other file.
  std::string DefaultProperties() {
    return (fs::path(dir_) / "update_quillet.properties").string();
  }
  // Writes to the registry file the launcher reads, so a call during a run changes what its next
  // attempt finds. The stored size counts the closing zero.
  void SetJavaHome(const std::string& text) {
    plat::reg::Key key;
    ASSERT_EQ(plat::reg::CreateKey("SOFTWARE\\Quillet\\JRE", &key), 0);
    ASSERT_EQ(plat::reg::SetValue(key, "JavaHome", plat::reg::kTypeSz,
                                  reinterpret_cast<const uint8_t*>(text.c_str()),
                                  static_cast<uint32_t>(text.size() + 1)),
              0);
    plat::reg::CloseKey(key);
  }
  plat::testing::ChildSpec Spec(Lines args) {
    args.insert(args.begin(), UPDATE_QUILLET);
    return {args, true, environment_, dir_};
  }
  plat::testing::ChildResult Run(Lines args) {
    return plat::testing::RunChild(Spec(args), kRunLimitMs);
  }
  // The patcher's record, once it is there.
  Lines Record() {
    // The launcher can end before the patcher has written anything, so the file is waited for and
    // not just read.
    plat::testing::WaitForFile(record_, kRunLimitMs);
    return Split(ReadWholeFile(record_));
  }

  // The log lines the launcher writes, step by step.
  Lines Head() {
    Lines lines = {"ENTERING DEBUG MODE...", "Opening properties file...", "Loading properties...",
                   kStars + " PROPERTIES LOADED " + kStars};
    Append(lines, properties_);
    lines.push_back(kRule);
    return lines;
  }
  // Attempts are numbered from 0. An empty result adds the "Delaying" line, which is written
  // before the pause and so marks its start.
  static Lines Attempt(int n, const Lines& registry, const std::string& result) {
    Lines lines = {"Retrieving JRE path from registry, try # >>" + std::to_string(n) + "<<",
                   "Opening the registry key SOFTWARE\\Quillet\\JRE..."};
    Append(lines, registry);
    lines.push_back("Results for getQuilletJREPath >>" + result + "<<");
    if (result.empty()) lines.push_back("Delaying - Empty JRE path retrieved...");
    return lines;
  }
  static Lines Found() { return {"Querying registry value...", "Closing key..."}; }
  // The key does not open, so there are no lines for a query or for closing it.
  static Lines NoKey() {
    return {"FAILED! - lRegResult for Open Key {2}: No such file or directory"};
  }
  // Here the key opens and is closed before the failed query is reported, so the failure comes
  // last.
  static Lines TooLong() {
    return {"Querying registry value...", "Closing key...",
            "FAILED! - lRegResult for Query Value {234}: Value too large for defined data type"};
  }
  // The INPUT and PROCESSED lines come in pairs, one pair for an entry, and the OUT lines follow
  // as a block after the last pair; hence the second list. Only the entry that starts with "PATH="
  // changes, with a colon and the JRE's directory put at its end.
  Lines Patcher(const std::string& jre) {
    Lines lines = {"Running the process...", "Retrieving environment variables...",
                   "Iterating through environment variables..."};
    Lines out;
    for (const std::string& entry : environment_) {
      std::string processed = entry.rfind("PATH=", 0) == 0 ? entry + ":" + jre : entry;
      lines.push_back("INPUT ENV VARIABLE     (" + entry + ")");
      lines.push_back("PROCESSED ENV VARIABLE (" + processed + ")");
      out.push_back("OUT ENV VARIABLE       (" + processed + ")");
    }
    Append(lines, out);
    Append(lines, {"Running process...", SAMPLE_PATCHER,
                   std::string(SAMPLE_PATCHER) + " --update \"now\""});
    return lines;
  }
  void ExpectPatcherGot(const std::string& jre) {
    Lines record = Record();
    // Stops here on a short record, since the lines below index the first five entries.
    ASSERT_GE(record.size(), 5u) << ReadWholeFile(record_);
    EXPECT_EQ(record[0], "cwd=" + dir_);
    EXPECT_EQ(record[1], "argc=3");
    EXPECT_EQ(record[2], "argv[0]=" SAMPLE_PATCHER);
    EXPECT_EQ(record[3], "argv[1]=--update");
    EXPECT_EQ(record[4], "argv[2]=now");
    Lines env(record.begin() + 5, record.end());
    Lines expected;
    for (const std::string& entry : environment_) {
      expected.push_back("env=" + entry + (entry.rfind("PATH=", 0) == 0 ? ":" + jre : ""));
    }
    EXPECT_EQ(env, expected);
  }

  std::string dir_, registry_, record_;
  Lines environment_, properties_;
};

TEST_F(Launcher, WithoutAPropertiesFileItEndsWithMinusOne) {
  plat::testing::ChildResult debug = Run({"-debug"});
  ASSERT_TRUE(debug.ended);
  // An exit status keeps the low eight bits, so -1 arrives as 255.
  EXPECT_EQ(debug.exitCode, 255);
  EXPECT_EQ(Split(debug.err), (Lines{"ENTERING DEBUG MODE...", "Opening properties file...",
                                     "Problems opening properties file..."}));
  EXPECT_EQ(debug.out, "");
  plat::testing::ChildResult quiet = Run({});
  ASSERT_TRUE(quiet.ended);
  EXPECT_EQ(quiet.exitCode, 255);
  EXPECT_EQ(quiet.err + quiet.out, "");
}

TEST_F(Launcher, ARegistryPathStartsThePatcherWithBinOnItsPath) {
  // Properties named by the second argument; the JRE text ending in a slash.
  std::string elsewhere = (fs::path(dir_) / "conf" / "quillet.properties").string();
  fs::create_directory(fs::path(dir_) / "conf");
  // The default file is not written, so the run can only succeed through the path given as the
  // second argument.
  WriteProperties(elsewhere);
  SetJavaHome("/opt/quillet jre/");
  plat::testing::ChildResult run = Run({"-debug", elsewhere});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1);
  Lines expected = Head();
  Append(expected, Attempt(0, Found(), "/opt/quillet jre/"));
  expected.push_back("JRE path string processing...");
  // "/bin" is added to the registry text as it stands, so the closing slash gives "//bin", and the
  // space needs no quoting.
  Append(expected, Patcher("/opt/quillet jre//bin"));
  EXPECT_EQ(Split(run.err), expected);
  EXPECT_EQ(run.out, "");
  ExpectPatcherGot("/opt/quillet jre//bin");
}

TEST_F(Launcher, WithoutDebugNothingIsWrittenAtAll) {
  WriteProperties(DefaultProperties());
  SetJavaHome("/opt/jre");
  // Only an exact first "-debug" is the switch.
  for (Lines args : {Lines{}, Lines{"-DEBUG"}, Lines{"x", "-debug"}}) {
    // Removes the last run's record, or ExpectPatcherGot could read that one and pass.
    fs::remove(record_);
    plat::testing::ChildResult run = Run(args);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1) << args.size();
    EXPECT_EQ(run.err, "") << args.size();
    EXPECT_EQ(run.out, "") << args.size();
    ExpectPatcherGot("/opt/jre/bin");
  }
}

TEST_F(Launcher, APatcherThatCannotStartEndsWithZero) {
  for (std::string& line : properties_) {
    if (line.rfind("QL_PATCHER_EXECUTABLE_PATH=", 0) == 0) {
      line = "QL_PATCHER_EXECUTABLE_PATH=" + dir_ + "/no-such-patcher";
    }
  }
  WriteProperties(DefaultProperties());
  SetJavaHome("/opt/jre");
  plat::testing::ChildResult run = Run({"-debug"});
  ASSERT_TRUE(run.ended);
  // The exit code is 1 when the patcher was started and 0 when it was not, the reverse of the
  // usual meaning.
  EXPECT_EQ(run.exitCode, 0);
  Lines lines = Split(run.err);
  ASSERT_GE(lines.size(), 2u);
  // The command line is the last thing logged; no line about the failed start follows it.
  EXPECT_EQ(lines.back(), dir_ + "/no-such-patcher --update \"now\"");
  EXPECT_FALSE(fs::exists(record_));
}

// The one run through the real pauses between registry attempts; the other
// ways through them are the launcher's unit tests, on a clock of their own.
TEST_F(Launcher, TheValueFoundAtTheThirdAttempt) {
  WriteProperties(DefaultProperties());
  plat::testing::Child* child = plat::testing::StartChild(Spec({"-debug"}));
  ASSERT_NE(child, nullptr);
  // Each "Delaying" line comes right before a pause.
  auto waitForDelays = [&](size_t n) {
    // The wait ends at n or more lines, and the second count must be exactly n. More would mean
    // that the launcher has already made another attempt, and a registry change made now would
    // come too late for the one it is meant for.
    auto seen = [n](const std::string& err) { return Count(err, "Delaying") >= n; };
    return plat::testing::WaitChildErrors(child, seen, 10000) &&
           Count(plat::testing::ChildErrors(child), "Delaying") == n;
  };
  uint64_t start = plat::GetTickCount();
  ASSERT_TRUE(waitForDelays(1));
  // The key now exists but its value does not fit, so the second attempt fails in another way than
  // the first and still leads to a pause.
  SetJavaHome(std::string(300, 'j'));  // too long for the launcher
  ASSERT_TRUE(waitForDelays(2));
  SetJavaHome("/opt/jre3");
  ASSERT_TRUE(plat::testing::WaitChild(child, kRunLimitMs));
  uint64_t took = plat::GetTickCount() - start;
  EXPECT_EQ(plat::testing::ChildExitCode(child), 1);
  Lines expected = Head();
  Append(expected, Attempt(0, NoKey(), ""));
  Append(expected, Attempt(1, TooLong(), ""));
  Append(expected, Attempt(2, Found(), "/opt/jre3"));
  expected.push_back("JRE path string processing...");
  Append(expected, Patcher("/opt/jre3/bin"));
  EXPECT_EQ(Split(plat::testing::ChildErrors(child)), expected);
  // Two pauses make 4000 ms. The clock here starts after the child does, so part of the first
  // pause may be missed, and 100 ms are allowed for that.
  EXPECT_GE(took, 3900u) << "two waits of 2 s";
  plat::testing::ReleaseChild(child);
  ExpectPatcherGot("/opt/jre3/bin");
}

// A patcher that runs "java" by the PATH it was given, as the suite's does; a
// "java" planted in the working directory must not be the one that runs.
TEST_F(Launcher, APlantedJavaInTheWorkingDirectoryNeverRuns) {
  const std::string ran = dir_ + "/java-ran";
  auto writeScript = [](const std::string& path, const std::string& body) {
    WriteWholeFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
  };
  fs::create_directories(dir_ + "/jre/bin");
  // Writes to another name and moves the file into place, so that the waiting test never reads it
  // half written. mv has its full path because the PATH under test may not lead to it.
  writeScript(dir_ + "/jre/bin/java",
              "echo jre > " + ran + ".part && /bin/mv " + ran + ".part " + ran);
  writeScript(dir_ + "/java", "echo planted > " + ran + ".part && /bin/mv " + ran + ".part " + ran);
  writeScript(dir_ + "/patcher", "java");
  for (std::string& line : properties_) {
    if (line.rfind("QL_PATCHER_EXECUTABLE_PATH=", 0) == 0) {
      line = "QL_PATCHER_EXECUTABLE_PATH=" + dir_ + "/patcher";
    }
  }
  WriteProperties(DefaultProperties());
  SetJavaHome(dir_ + "/jre");
  const Lines withoutPath(environment_.begin() + 1, environment_.end());
  // A shell takes an empty entry in PATH as the working directory, where the planted java is.
  // Plain joining would make one: "PATH=" and ":/x/bin" give an empty first entry, and "/none:"
  // and ":/x/bin" an empty middle one. The run must find the JRE's java in these cases as well.
  struct Case {
    const char* what;
    Lines environment;
  } cases[] = {
      {"empty PATH", Lines{"PATH="}},
      {"no PATH", Lines{}},
      {"PATH ending in the separator", Lines{"PATH=" + dir_ + "/none:"}},
  };
  for (Case& c : cases) {
    fs::remove(ran);
    environment_ = c.environment;
    environment_.insert(environment_.end(), withoutPath.begin(), withoutPath.end());
    plat::testing::ChildResult run = Run({});
    ASSERT_TRUE(run.ended) << c.what;
    EXPECT_EQ(run.exitCode, 1) << c.what;
    ASSERT_TRUE(plat::testing::WaitForFile(ran, kRunLimitMs)) << c.what;
    EXPECT_EQ(ReadWholeFile(ran), "jre\n") << c.what;
  }
}

// "-debug" is the switch and never a file name, even when a file of that name
// stands in the working directory.
TEST_F(Launcher, APlantedDebugFileIsNeverReadForTheSwitch) {
  // The planted file is a usable properties file with parameters of its own. Had it been read,
  // "planted" would show in the log, where the properties are repeated, and in the patcher's
  // arguments.
  WriteWholeFile(dir_ + "/-debug", "QL_PATCHER_EXECUTABLE_PATH=" SAMPLE_PATCHER
                                   "\nQL_PATCHER_PARAMETERS=planted\n"
                                   "QL_DEFAULT_JRE_DIR=/\n");
  std::string elsewhere = dir_ + "/quillet.properties";
  WriteProperties(elsewhere);
  WriteProperties(DefaultProperties());
  SetJavaHome("/opt/jre");
  // One run names its properties file after the switch and the other relies on the default, so the
  // switch is checked with and without a file name after it.
  for (Lines args : {Lines{"-debug", elsewhere}, Lines{"-debug"}}) {
    fs::remove(record_);
    plat::testing::ChildResult run = Run(args);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1) << args.size();
    EXPECT_EQ(run.err.find("planted"), std::string::npos) << run.err;
    ExpectPatcherGot("/opt/jre/bin");
  }
}

// The launcher reads the machine's registry alone: a user's overlay that the
// user's own client would take does not choose the runtime.
TEST_F(Launcher, AUsersOverlayNeverChoosesTheRuntime) {
  WriteProperties(DefaultProperties());
  SetJavaHome("/opt/jre");
  const std::string config = dir_ + "/config";
  fs::create_directories(config + "/pelorin");
  // Names the same key and value as the machine's registry but another path, so the patcher's PATH
  // shows which of the two was used.
  WriteWholeFile(config + "/pelorin/registry.reg",
                 "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet\\JRE]\n"
                 "\"JavaHome\"=\"/home/someone/jre\"\n");
  fs::permissions(config, fs::perms::owner_all);
  fs::permissions(config + "/pelorin", fs::perms::owner_all);
  fs::permissions(config + "/pelorin/registry.reg", fs::perms::owner_read | fs::perms::owner_write);
  // As a user the overlay belongs to; root never reads one.
  if (plat::testing::RunningAsRoot()) {
    // Comes after the files are written, because the launcher is then run as that other user and
    // has to work in this directory.
    ASSERT_TRUE(plat::testing::GiveTo(dir_, plat::testing::kOtherUid));
  }
  environment_.push_back("XDG_CONFIG_HOME=" + config);
  plat::testing::ChildSpec program = Spec({});
  Lines prefix = plat::testing::AsOtherUser();
  // The words that switch the user go before the launcher's own path, so they are what starts and
  // the launcher is their argument.
  program.argv.insert(program.argv.begin(), prefix.begin(), prefix.end());
  plat::testing::ChildResult run = plat::testing::RunChild(program, kRunLimitMs);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  ExpectPatcherGot("/opt/jre/bin");
}

// --help and --version answer, and nothing else is done: no properties file is
// read and no patcher starts.
TEST_F(Launcher, HelpAndVersionAnswerAndStartNothing) {
  // With good properties and a JRE in place a patcher could start, so its absence below is due to
  // the option alone.
  WriteProperties(DefaultProperties());
  SetJavaHome("/opt/jre");
  struct Case {
    Lines args;
    std::string outStart;
  } cases[] = {
      {{"--help"}, "Usage: update_quillet [-debug] [PROPERTIES-FILE...]\n"},
      {{"-h"}, "Usage: update_quillet"},
      {{"-debug", "--help"}, "Usage: update_quillet"},
      {{"--version"}, "update_quillet " PELORIN_VERSION "\n"},
  };
  for (const Case& c : cases) {
    plat::testing::ChildResult run = Run(c.args);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0) << c.args[0];
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "") << c.args[0];
  }
  // A started patcher would write its record late, perhaps after the launcher has ended, so its
  // absence is watched for half a second and not checked just once.
  EXPECT_FALSE(plat::testing::WaitForFile(record_, 500));
}

}  // namespace

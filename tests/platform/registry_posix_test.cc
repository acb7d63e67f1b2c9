// The registry file behind the POSIX registry: what the file holds, when it is
// read, who may write it, and writers in several processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/event.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/child.h"
#include "platform/testing/other_user.h"
#include "platform/testing/scratch.h"
#include "platform/wait.h"

namespace {

namespace reg = plat::reg;
namespace fs = std::filesystem;
using plat::testing::ReadWholeFile;
using plat::testing::WriteWholeFile;

// Each test gets a scratch registry named after itself. Text and Write use the interface inside
// this process, while RunTool and the helpers built on it start registry_tool as a child, which is
// how a test acts as another user, with fewer rights or with a changed environment. Both work on
// the same scratch files, so a test can compare the files' bytes as well as the results.
class RegistryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = plat::testing::UseScratchRegistry(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // A test may have narrowed the directory's mode, so the owner's rights are added back before
    // the scratch is released. The error_code overload keeps a failure here from throwing out of
    // TearDown.
    std::error_code error;
    fs::permissions(scratch_.directory, fs::perms::owner_all, fs::perm_options::add, error);
    plat::testing::ReleaseScratchRegistry(scratch_);
  }
  // Failures come back as text too, so one EXPECT_EQ covers both outcomes: a key that does not
  // open gives "<no key>", and a failing query gives its code, so a missing value reads "<2>".
  // Values stored by these tests must therefore not begin with '<'.
  std::string Text(const char* path, const char* name) {
    reg::Key key;
    if (reg::OpenKey(path, &key) != 0) return "<no key>";
    char data[300] = {};
    // One byte less than the buffer, 299 of 300, so the zero-filled last byte still ends the
    // string when a value was stored without a terminator.
    uint32_t size = sizeof data - 1;
    int32_t r = reg::QueryValue(key, name, nullptr, reinterpret_cast<uint8_t*>(data), &size);
    reg::CloseKey(key);
    return r == 0 ? std::string(data) : "<" + std::to_string(r) + ">";
  }
  // The key comes from CreateKey because one from OpenKey refuses writes. The caller gets
  // CreateKey's code if that fails, otherwise SetValue's, and the key is closed in both outcomes
  // of SetValue.
  int32_t Write(const char* path, const char* name, const std::string& text) {
    reg::Key key;
    int32_t r = reg::CreateKey(path, &key);
    if (r != 0) return r;
    // The terminator is part of the stored data: "n" goes in as two bytes, 'n' and 0.
    r = reg::SetValue(key, name, reg::kTypeSz, reinterpret_cast<const uint8_t*>(text.c_str()),
                      static_cast<uint32_t>(text.size() + 1));
    reg::CloseKey(key);
    return r;
  }
  // Runs the registry tool behind the prefix's words, with the environment
  // changed as given.
  static plat::testing::ChildResult RunTool(std::vector<std::string> prefix,
                                            const std::vector<std::string>& args,
                                            const std::vector<std::string>& environment = {}) {
    // The prefix is itself a command with its options, such as setpriv, which then runs the rest
    // of the line. The tool's path must follow it directly, and the tool's own arguments come
    // last. An empty prefix runs the tool itself.
    plat::testing::ChildSpec child;
    child.argv = std::move(prefix);
    child.argv.push_back(plat::testing::ProgramBeside("registry_tool"));
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    child.replaceEnvironment = true;
    child.environment = plat::testing::EnvironmentWith(environment);
    // The time limit turns a tool that hangs into a result whose ended is false, which the tests
    // check before they look at the exit code.
    return plat::testing::RunChild(child, 30000);
  }
  // As another user when this one can read anything.
  plat::testing::ChildResult RunToolAsOther(const std::vector<std::string>& args) {
    std::vector<std::string> prefix;
    // The unqualified name finds this class's own probe, not plat::testing::RunningAsRoot. An
    // ordinary user is already bound by file modes and runs the tool as itself. Clearing the
    // groups matters as well: with root's supplementary groups kept, a file's group bits could
    // still let the child in.
    if (RunningAsRoot())
      prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    return RunTool(prefix, args);
  }
  // As this user without the privileges that pass over file permissions.
  plat::testing::ChildResult RunToolWithoutRights(
      const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return RunTool(plat::testing::WithoutPrivileges(), args, environment);
  }
  // As the user whose overlay it is: this one, or nobody when this one is root
  // (root never takes an overlay).
  plat::testing::ChildResult RunAsUser(const std::vector<std::string>& args,
                                       const std::vector<std::string>& environment = {}) {
    return RunTool(plat::testing::AsOtherUser(), args, environment);
  }
  // A value's text as the user reads it, or <exit code>.
  std::string UserText(const char* path, const char* name) {
    // The tool prints the value followed by a newline, so the text is cut at the first one. A
    // failing exit code takes the same form as in Text: a missing value reads "<2>".
    plat::testing::ChildResult get = RunAsUser({"get", path, name});
    if (get.exitCode != 0) return "<" + std::to_string(get.exitCode) + ">";
    return get.out.substr(0, get.out.find('\n'));
  }
  // The scratch directory becomes the user's; the machine's file stays root's.
  void HandToUser() {
    // Without root the tool runs as this same user, who owns the scratch files already, so there
    // is nothing to hand over.
    if (!plat::testing::RunningAsRoot()) return;
    ASSERT_TRUE(plat::testing::GiveTo(scratch_.directory, plat::testing::kOtherUid));
    // The order matters: the machine's file goes back to root after the directory was handed over,
    // so it cannot end up the user's. A failed ASSERT leaves just this helper; the calling test
    // runs on with the failure recorded.
    ASSERT_TRUE(plat::testing::GiveTo(scratch_.file, 0));
  }
  static bool RunningAsRoot() {
    // Root reads a file nobody may read.
    std::string probe = fs::temp_directory_path() / "pelorin-root-probe";
    // The answer comes from what the process can do, not from its user id: a file of mode 0 still
    // reads back as "x" just for a process that passes over file permissions. Everyone else gets
    // something different from "x" and counts as not root.
    WriteWholeFile(probe, "x");
    fs::permissions(probe, fs::perms::none);
    bool root = ReadWholeFile(probe) == "x";
    // Removing a file needs rights on its directory, not on the file, so mode 0 does not stand in
    // the way.
    fs::remove(probe);
    return root;
  }

  // Here file is the machine's registry file and userFile the user's overlay. The overlay sits two
  // levels below the configuration directory, which the overlay tests rely on when they take its
  // parent paths.
  plat::testing::ScratchRegistry scratch_;
};

TEST_F(RegistryFileTest, AMissingFileIsAnEmptyRegistry) {
  reg::Key key;
  // The empty path is the root, which opens even with no file behind it, while any named key is
  // missing and gives 2. Opening must not create the file as a side effect.
  ASSERT_EQ(reg::OpenKey("", &key), 0);
  reg::CloseKey(key);
  EXPECT_EQ(reg::OpenKey("SOFTWARE", &key), 2);
  EXPECT_FALSE(fs::exists(scratch_.file));
}

TEST_F(RegistryFileTest, TheFileIsReadAfreshAtEveryOpen) {
  WriteWholeFile(scratch_.file,
                 "REGEDIT4\n[HKEY_LOCAL_MACHINE]\n@=\"root\"\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"Home\"=\"/opt/one\"\n");
  // This key stays open across the rewrite below. Text opens a key of its own and must see
  // "/opt/two", so an open key must not pin the old contents for later opens.
  reg::Key held;
  ASSERT_EQ(reg::OpenKey("SOFTWARE\\Quillet", &held), 0);
  EXPECT_EQ(Text("", nullptr), "root");
  WriteWholeFile(scratch_.file,
                 "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n"
                 "\"Home\"=\"/opt/two\"\n");
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "Home"), "/opt/two");
  reg::CloseKey(held);
}

TEST_F(RegistryFileTest, AWriteKeepsEverythingElseOfTheFile) {
  // The file mixes things a writer could easily drop: a comment, another root's key, a deletion
  // section, a line that is no value, and a header that differs from the one written back.
  WriteWholeFile(scratch_.file,
                 "Windows Registry Editor Version 5.00\n\n"
                 "; written by hand\n"
                 "[HKEY_CURRENT_USER\\Software\\Other]\n\"Mine\"=\"theirs\"\n"
                 "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n\"Ghost\"=\"g\"\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\nnot a value line\n\"Old\"=\"o\"\n");
  fs::permissions(scratch_.file,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The path differs from the file's in letter case, yet the value must join the existing section
  // under its original spelling, right after "Old", rather than start a second section.
  ASSERT_EQ(Write("software\\QUILLET", "New", "n"), 0);
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "Old"), "o");
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "new"), "n");
  std::string text = ReadWholeFile(scratch_.file);
  // With a start position of 0, rfind can match at the very beginning only, so this is a prefix
  // test: the version 5 header has been replaced by REGEDIT4.
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  for (const char* kept : {"; written by hand\n[HKEY_CURRENT_USER\\Software\\Other]\n"
                           "\"Mine\"=\"theirs\"\n",
                           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n\"Ghost\"=\"g\"\n",
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\nnot a value line\n"
                           "\"Old\"=\"o\"\n\"New\"=\"n\"\n"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
  }
  // The mode 0640 set before the write must survive it, even if the writer puts a new file in the
  // old one's place.
  EXPECT_EQ(fs::status(scratch_.file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Apart from the registry and its lock nothing may remain, so a temporary file left behind by
  // the write fails here.
  for (const auto& entry : fs::directory_iterator(scratch_.directory)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "registry.reg" || name == "registry.reg.lock") << name;
  }
}

TEST_F(RegistryFileTest, WithoutRightsReadsAndWritesFailWithAccessDenied) {
  ASSERT_EQ(Write("SOFTWARE\\Quillet", "Home", "/opt/jre"), 0);
  std::string before = ReadWholeFile(scratch_.file);
  // The directory becomes 0755 so that the other user can reach the file. What is refused below
  // then depends on the file's mode and on the missing right to write in the directory, not on the
  // path being closed.
  fs::permissions(scratch_.directory, fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  fs::permissions(scratch_.file,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  plat::testing::ChildResult write = RunToolAsOther({"put", "SOFTWARE\\Quillet", "v", "1"});
  ASSERT_TRUE(write.ended);
  EXPECT_EQ(write.exitCode, 5) << write.err;
  plat::testing::ChildResult read = RunToolAsOther({"get", "SOFTWARE\\Quillet", "Home"});
  ASSERT_TRUE(read.ended);
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out, "/opt/jre\n");
  // With no read right at all the result must be 5, not the 2 of a missing value: an unreadable
  // file is not treated as an empty registry.
  fs::permissions(scratch_.file, fs::perms::none);
  read = RunToolAsOther({"get", "SOFTWARE\\Quillet", "Home"});
  ASSERT_TRUE(read.ended);
  EXPECT_EQ(read.exitCode, 5) << read.err;
  EXPECT_EQ(ReadWholeFile(scratch_.file), before);
}

TEST_F(RegistryFileTest, APathThatIsNoRegularFileIsRefusedWithoutBlocking) {
  std::string fifo = scratch_.directory + "/fifo.reg";
  plat::testing::ChildSpec mkfifo;
  mkfifo.argv = {"/usr/bin/mkfifo", fifo};
  plat::testing::ChildResult made = plat::testing::RunChild(mkfifo, 10000);
  ASSERT_TRUE(made.ended && made.exitCode == 0) << made.err;
  std::string directory = scratch_.directory + "/directory.reg";
  fs::create_directory(directory);
  // Each path would trap a plain open and read in its own way: a FIFO waits for a peer, /dev/zero
  // has no end, and a directory has no contents to read. Get and put are both tried, which makes
  // six runs.
  for (const std::string& path : {fifo, directory, std::string("/dev/zero")}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"get", "SOFTWARE", "Home"},
          std::vector<std::string>{"put", "SOFTWARE", "v", "1"}}) {
      plat::testing::ChildResult run = RunTool({}, args, {"PELORIN_REGISTRY=" + path});
      ASSERT_TRUE(run.ended) << args[0] << " blocked on " << path;
      EXPECT_EQ(run.err, "1016\n") << args[0] << " " << path;
    }
  }
  // The refused puts must not have replaced the FIFO or the directory with a regular file, nor
  // left anything inside the directory.
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_TRUE(fs::is_empty(directory));
}

TEST_F(RegistryFileTest, AWriteGoesThroughSymbolicLinksToTheFileTheyLeadTo) {
  fs::create_directory(scratch_.directory + "/etc");
  const std::string real = scratch_.directory + "/etc/real.reg";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    bool targetExists;
  } cases[] = {
      {"relative link", {{scratch_.file, "etc/real.reg"}}, true},
      {"chain of links",
       {{scratch_.file, scratch_.directory + "/etc/middle.reg"}, {"etc/middle.reg", "real.reg"}},
       true},
      {"link to a missing file", {{scratch_.file, "etc/real.reg"}}, false},
  };
  for (const Case& c : cases) {
    std::error_code error;
    // Earlier cases leave their links and target behind. fs::remove takes away a link itself
    // rather than what it leads to, so all three names are cleared, and the error_code ignores
    // those that do not exist.
    for (const char* stale : {"/registry.reg", "/etc/middle.reg", "/etc/real.reg"})
      fs::remove(scratch_.directory + stale, error);
    if (c.targetExists) {
      WriteWholeFile(real, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"Old\"=\"o\"\n");
      fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    for (const auto& [link, target] : c.links) {
      // The link's own place is completed to an absolute path, but its target is stored as given,
      // and a relative target counts from the link's directory. In the chain, "etc/middle.reg"
      // naming "real.reg" thus leads to etc/real.reg.
      std::string at = link[0] == '/' ? link : scratch_.directory + "/" + link;
      fs::create_symlink(target, at);
    }
    ASSERT_EQ(Write("SOFTWARE\\Quillet", "New", "n"), 0) << c.name;
    // A writer that renamed a new file over the link would turn it into a regular file and leave
    // the real one unchanged; this check and the read of the real file below catch that.
    EXPECT_TRUE(fs::is_symlink(scratch_.file)) << c.name;
    EXPECT_EQ(Text("SOFTWARE\\Quillet", "New"), "n") << c.name;
    EXPECT_EQ(Text("SOFTWARE\\Quillet", "Old"), c.targetExists ? "o" : "<2>") << c.name;
    EXPECT_NE(ReadWholeFile(real).find("\"New\"=\"n\""), std::string::npos) << c.name;
    if (c.targetExists) {
      EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
          << c.name;
    }
    // The lock is the target's: writers by either path take turns.
    EXPECT_TRUE(fs::exists(real + ".lock")) << c.name;
    EXPECT_FALSE(fs::exists(scratch_.file + ".lock")) << c.name;
  }
}

TEST_F(RegistryFileTest, AWriteTheMachineFileRefusesGoesToTheUsersOverlay) {
  const std::string machine =
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"Home\"=\"/opt/jre\"\n"
      "\"Mode0\"=\"machine\"\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Quillet]\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWAREX\\Quillet]\n\"v\"=\"machine\"\n";
  WriteWholeFile(scratch_.file, machine);
  // Mode 0444 makes a write to the machine's file fail while reads still work, and that refusal is
  // what sends the put to the overlay.
  fs::permissions(scratch_.file,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  HandToUser();

  // The user's value wins over the machine's; the machine's others show through.
  plat::testing::ChildResult put = RunAsUser({"put", "SOFTWARE\\Quillet", "Mode", "1"});
  ASSERT_TRUE(put.ended);
  EXPECT_EQ(put.exitCode, 0) << put.err;
  EXPECT_EQ(ReadWholeFile(scratch_.file), machine);
  // The tool's put takes a name prefix and a count and numbers the values from 0, so "Mode" with 1
  // stores Mode0 as "value of Mode0". The overlay holds it under the same full key path as the
  // machine's file.
  EXPECT_NE(ReadWholeFile(scratch_.userFile)
                .find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"Mode0\"=\"value of Mode0\"\n"),
            std::string::npos)
      << ReadWholeFile(scratch_.userFile);
  EXPECT_EQ(UserText("SOFTWARE\\Quillet", "Mode0"), "value of Mode0");
  EXPECT_EQ(UserText("SOFTWARE\\Quillet", "Home"), "/opt/jre");
  EXPECT_EQ(UserText("software\\quillet", "mode0"), "value of Mode0");

  // Keys merge: one only the overlay has opens too.
  ASSERT_EQ(RunAsUser({"put", "SOFTWARE\\Quillet\\Mine", "v", "1"}).exitCode, 0);
  EXPECT_EQ(UserText("SOFTWARE\\Quillet\\Mine", "v0"), "value of v0");

  // Only SOFTWARE has an overlay, as on Windows: not SYSTEM, nor a key whose name
  // merely begins with the same letters, for writing or reading.
  for (const char* key : {"SYSTEM\\Quillet", "SOFTWAREX\\Quillet"}) {
    plat::testing::ChildResult refused = RunAsUser({"put", key, "v", "1"});
    EXPECT_EQ(refused.exitCode, 5) << key << ": " << refused.err;
  }
  EXPECT_EQ(ReadWholeFile(scratch_.userFile).find("SYSTEM"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(scratch_.userFile).find("SOFTWAREX"), std::string::npos);
  // The section is planted by hand because a put would be refused. It shows that the limit to
  // SOFTWARE holds for reading too, even when the overlay names the key.
  WriteWholeFile(scratch_.userFile, ReadWholeFile(scratch_.userFile) +
                                        "[HKEY_LOCAL_MACHINE\\SOFTWAREX\\Quillet]\n"
                                        "\"v\"=\"user\"\n");
  EXPECT_EQ(UserText("SOFTWAREX\\Quillet", "v"), "machine");

  // Deleting the user's value shows the machine's again; the machine's own stays.
  EXPECT_EQ(RunAsUser({"del", "SOFTWARE\\Quillet", "Mode0"}).exitCode, 0);
  EXPECT_EQ(UserText("SOFTWARE\\Quillet", "Mode0"), "machine");
  // Home exists in the machine's file alone, so deleting it would mean changing that file. The
  // answer is 5, access denied, rather than 2 as for a value that is not there.
  EXPECT_EQ(RunAsUser({"del", "SOFTWARE\\Quillet", "Home"}).exitCode, 5);
  EXPECT_EQ(ReadWholeFile(scratch_.file), machine);
}

TEST_F(RegistryFileTest, TheOverlayLiesInTheUsersConfigurationDirectory) {
  WriteWholeFile(scratch_.file, "REGEDIT4\n");
  fs::permissions(scratch_.file, fs::perms::owner_read);
  const std::string home = scratch_.directory + "/home";
  // An absolute XDG_CONFIG_HOME is taken as it stands. An empty or relative one is passed over for
  // .config below HOME, so the last two cases lead to the same overlay path.
  struct Case {
    std::string config;  // XDG_CONFIG_HOME
    std::string overlay;
  } cases[] = {
      {scratch_.directory + "/xdg", scratch_.directory + "/xdg/pelorin/registry.reg"},
      {"", home + "/.config/pelorin/registry.reg"},
      {"relative/config", home + "/.config/pelorin/registry.reg"},
  };
  for (const Case& c : cases) {
    std::error_code error;
    // The home starts empty in each round, so the tool has to make the directories below it.
    // Without this the third case would find the second one's overlay and pass even if its own
    // write went elsewhere.
    fs::remove_all(home, error);
    fs::create_directory(home);
    // This belongs inside the loop: the home just made is root's when the test runs as root, and
    // the user could not create anything in it.
    HandToUser();
    plat::testing::ChildResult put = RunAsUser({"put", "SOFTWARE\\Quillet", "v", "1"},
                                               {"XDG_CONFIG_HOME=" + c.config, "HOME=" + home});
    EXPECT_EQ(put.exitCode, 0) << c.config << ": " << put.err;
    EXPECT_NE(ReadWholeFile(c.overlay).find("\"v0\"=\"value of v0\""), std::string::npos)
        << c.config;
    // The user's settings are the user's own.
    EXPECT_EQ(fs::status(c.overlay).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << c.config;
    EXPECT_EQ(fs::status(fs::path(c.overlay).parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all)
        << c.config;
  }
  // A home is never made: without one there is no overlay.
  fs::remove_all(home);
  plat::testing::ChildResult put =
      RunAsUser({"put", "SOFTWARE\\Quillet", "v", "1"}, {"XDG_CONFIG_HOME=", "HOME=" + home});
  EXPECT_EQ(put.exitCode, 5) << put.err;
  EXPECT_FALSE(fs::exists(home));
}

// An overlay counts only when nobody but the user can have written it or swapped
// it: the file and each directory from the configuration directory down are the
// user's and writable by nobody else, and none is a symbolic link. Otherwise the
// machine's values hold, and a write that the machine's file refuses stays refused.
TEST_F(RegistryFileTest, TheOverlayCountsOnlyWhenNobodyElseCanHaveWrittenIt) {
  const std::string config = fs::path(scratch_.userFile).parent_path().parent_path().string();
  const std::string dir = fs::path(scratch_.userFile).parent_path().string();
  const std::string overlay = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"v\"=\"user\"\n";
  // An owner that is neither root nor the user the tool runs as.
  const unsigned foreign = plat::testing::kOtherUid - 1;
  auto chmod = [](const std::string& path, int mode) {
    fs::permissions(path, static_cast<fs::perms>(mode), fs::perm_options::replace);
  };
  struct Case {
    const char* what;
    // Every case starts from a good overlay and spoils one thing, so the outcome hangs on that
    // thing alone.
    std::function<void()> spoil;  // after the scratch directory became the user's
    bool needsRoot;
  } cases[] = {
      {"the user's own", [] {}, false},
      {"file writable by the group", [&] { chmod(scratch_.userFile, 0620); }, false},
      {"file writable by others", [&] { chmod(scratch_.userFile, 0602); }, false},
      {"its directory writable by the group", [&] { chmod(dir, 0770); }, false},
      {"the configuration directory writable by others", [&] { chmod(config, 0707); }, false},
      {"file a link to the user's own file",
       [&] {
         // The contents and the owner's rights stay good; being reached through a link is all that
         // disqualifies the file.
         fs::rename(scratch_.userFile, config + "/elsewhere.reg");
         fs::create_symlink(config + "/elsewhere.reg", scratch_.userFile);
       },
       false},
      {"file of another user", [&] { plat::testing::GiveTo(scratch_.userFile, foreign); }, true},
      {"its directory another user's", [&] { plat::testing::GiveTo(dir, foreign); }, true},
      {"the configuration directory another user's",
       [&] { plat::testing::GiveTo(config, foreign); }, true},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && !plat::testing::RunningAsRoot()) continue;
    std::error_code error;
    // Removing the whole configuration directory undoes the previous case, including its changed
    // owners and the file moved to elsewhere.reg.
    fs::remove_all(config, error);
    fs::create_directories(dir);
    // The modes are set outright because those of new directories depend on the umask, which might
    // leave group write on and spoil the good case.
    chmod(config, 0700);
    chmod(dir, 0700);
    WriteWholeFile(scratch_.file,
                   "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"v\"=\"machine\"\n");
    chmod(scratch_.file, 0444);
    WriteWholeFile(scratch_.userFile, overlay);
    chmod(scratch_.userFile, 0600);
    // The handover comes before the spoiling, since giving everything to the user afterwards would
    // undo the cases that change an owner.
    HandToUser();
    c.spoil();
    // The good case is recognised by its text, so rewording that entry of the table means changing
    // this line as well.
    bool trusted = std::string(c.what) == "the user's own";
    EXPECT_EQ(UserText("SOFTWARE\\Quillet", "v"), trusted ? "user" : "machine") << c.what;
    plat::testing::ChildResult put = RunAsUser({"put", "SOFTWARE\\Quillet", "w", "1"});
    EXPECT_EQ(put.exitCode, trusted ? 0 : 5) << c.what << ": " << put.err;
    if (!trusted) {
      // A refused put must also leave the distrusted overlay byte for byte as it was.
      EXPECT_EQ(ReadWholeFile(scratch_.userFile), overlay) << c.what;
    }
  }
}

// Root's environment may be a user's (su without "-", sudo -E): root takes no
// overlay at all, the user's or its own, for reading or writing.
TEST_F(RegistryFileTest, RootNeverTakesAnOverlay) {
  if (!plat::testing::RunningAsRoot()) GTEST_SKIP() << "needs root";
  WriteWholeFile(scratch_.file,
                 "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"v\"=\"machine\"\n");
  fs::permissions(scratch_.file,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directories(fs::path(scratch_.userFile).parent_path());
  const std::string overlay = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"v\"=\"user\"\n";
  WriteWholeFile(scratch_.userFile, overlay);
  fs::permissions(scratch_.userFile, fs::perms::owner_read | fs::perms::owner_write);
  // The two rounds cover a configuration directory that belongs to the user and one that belongs
  // to root itself; neither makes root read "user".
  for (unsigned owner : {plat::testing::kOtherUid, 0u}) {
    ASSERT_TRUE(
        plat::testing::GiveTo(fs::path(scratch_.userFile).parent_path().parent_path(), owner));
    EXPECT_EQ(Text("SOFTWARE\\Quillet", "v"), "machine") << owner;
    // Without the capabilities that pass over the machine file's mode, root's
    // write is refused rather than sent to the overlay.
    plat::testing::ChildResult put = RunToolWithoutRights({"put", "SOFTWARE\\Quillet", "w", "1"});
    EXPECT_EQ(put.exitCode, 5) << owner << ": " << put.err;
    EXPECT_EQ(ReadWholeFile(scratch_.userFile), overlay) << owner;
  }
  // The user whose overlay it is still reads it.
  HandToUser();
  // This shows that the overlay was good all along, so the results above come from who was asking
  // and not from a spoiled file.
  EXPECT_EQ(UserText("SOFTWARE\\Quillet", "v"), "user");
}

TEST_F(RegistryFileTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kEach = 60;
  std::string tool = plat::testing::ProgramBeside("registry_tool");
  plat::ProcessInfo writers[2];
  for (int i = 0; i < 2; ++i) {
    // Each child writes its own names, w0_0 to w0_59 and w1_0 to w1_59, into one shared key. A
    // writer that put back a copy of the file read before another's write would lose that other's
    // values.
    std::string line = tool + " put SOFTWARE\\Quillet\\Shared w" + std::to_string(i) + "_ " +
                       std::to_string(kEach);
    ASSERT_TRUE(plat::StartProcess(tool.c_str(), line.data(), nullptr, &writers[i]));
  }
  // And this process writes at the same time.
  for (int n = 0; n < kEach; ++n) {
    ASSERT_EQ(Write("SOFTWARE\\Quillet\\Shared", ("self_" + std::to_string(n)).c_str(), "s"), 0);
  }
  for (plat::ProcessInfo& w : writers) {
    ASSERT_EQ(plat::WaitForSingleObject(w.process.get(), 60000), plat::kWaitObject0);
    // The start value 99 keeps an exit code that was not filled in from passing as success.
    uint32_t code = 99;
    ASSERT_TRUE(plat::ProcessExitCode(w.process.get(), &code));
    EXPECT_EQ(code, 0u);
    w.process.reset();
  }
  for (const char* prefix : {"w0_", "w1_", "self_"}) {
    for (int n = 0; n < kEach; ++n) {
      std::string name = prefix + std::to_string(n);
      // Text marks failures with a leading '<', which none of the stored values has, so the first
      // character tells whether the value survived. In all 3 * 60 = 180 values must be there.
      EXPECT_NE(Text("SOFTWARE\\Quillet\\Shared", name.c_str())[0], '<') << name;
    }
  }
}

}  // namespace

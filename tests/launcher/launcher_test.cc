// The launcher's whole pass in the test process, its pauses between registry
// attempts on a clock that moves only when they sleep.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/debug_log.h"
#include "launcher/launcher.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/filesys.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/scratch.h"
#include "tests/launcher/fake_clock.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using fakeclock::state;

constexpr int64_t kStartMs = 10900;
constexpr uint32_t kRecordLimitMs = 30000;

// Windows's error texts end in their own line break, so logs compare as text.
std::string Join(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

void Append(Lines& to, const Lines& more) {
  to.insert(to.end(), more.begin(), more.end());
}

std::string Failed(const char* what, uint32_t code) {
  return std::string("FAILED! - lRegResult for ") + what + " {" + std::to_string(code) +
         "}: " + plat::SystemErrorText(code);
}

const Lines kFound = {"Querying registry value...", "Closing key..."};
const Lines kNoKey = {Failed("Open Key", 2)};
const Lines kNoValue = {"Querying registry value...", "Closing key...", Failed("Query Value", 2)};
const Lines kTooLong = {"Querying registry value...", "Closing key...", Failed("Query Value", 234)};

class LauncherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = plat::testing::UseScratchRegistry("launcher");
    dir_ = plat::testing::MakeScratchDirectory("launcher");
    record_ = (fs::path(dir_) / "record.txt").string();
    ASSERT_TRUE(plat::SetEnvVar("PELORIN_RECORD_FILE", record_.c_str()));
    quillet::resetLogState();
    quillet::logState().capture = &log_;
    fakeclock::Reset(kStartMs);
  }
  void TearDown() override {
    fakeclock::Reset(0);
    quillet::resetLogState();
    plat::SetEnvVar("PELORIN_RECORD_FILE", nullptr);
    plat::testing::RemoveScratchDirectory(dir_);
    plat::testing::ReleaseScratchRegistry(scratch_);
  }

  // With -debug and properties naming the scratch key and the sample patcher.
  int Run(const std::string& defaultDir) {
    std::string properties = (fs::path(dir_) / "quillet.properties").string();
    std::string text = "QL_JRE_REGISTRY_KEY=" + scratch_.keyBase +
                       "\nQL_JRE_REGISTRY_VALUE=JavaHome\nQL_PATCHER_EXECUTABLE_PATH=" +
                       plat::testing::ProgramBeside(SAMPLE_PATCHER_NAME) + "\n";
    if (!defaultDir.empty()) text += "QL_DEFAULT_JRE_DIR=" + defaultDir + "\n";
    plat::testing::WriteWholeFile(properties, text);
    std::string args[] = {"update_quillet", "-debug", properties};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data()};
    return quillet::runLauncher(3, argv, fakeclock::kClock);
  }
  void SetJavaHome(const std::string* text) {
    plat::reg::Key key;
    ASSERT_EQ(plat::reg::CreateKey(scratch_.keyBase.c_str(), &key), 0);
    if (text != nullptr) {
      ASSERT_EQ(plat::reg::SetValue(key, "JavaHome", plat::reg::kTypeSz,
                                    reinterpret_cast<const uint8_t*>(text->c_str()),
                                    static_cast<uint32_t>(text->size() + 1)),
                0);
    }
    plat::reg::CloseKey(key);
  }

  Lines Head() const {
    return {"Opening properties file...", "Loading properties...",
            std::string(27, '-') + " PROPERTIES LOADED " + std::string(27, '-'),
            std::string(73, '-')};
  }
  Lines Attempt(int n, const Lines& registry, const std::string& result) const {
    Lines lines = {"Retrieving JRE path from registry, try # >>" + std::to_string(n) + "<<",
                   "Opening the registry key " + scratch_.keyBase + "..."};
    Append(lines, registry);
    lines.push_back("Results for getQuilletJREPath >>" + result + "<<");
    if (result.empty()) lines.push_back("Delaying - Empty JRE path retrieved...");
    return lines;
  }
  // The log up to the start of the patcher; what follows is the environment's.
  std::string LogUntilThePatcher() const {
    const std::string last = "Running the process...\n";
    size_t at = log_.find(last);
    return at == std::string::npos ? log_ : log_.substr(0, at + last.size());
  }
  // The last entry of the PATH the patcher was started with.
  std::string PatcherJre() {
    if (!plat::testing::WaitForFile(record_, kRecordLimitMs)) return "<no record>";
    // Under Wine the renamed record has been seen before all of it could be read:
    // read it again until its PATH line is there, within the same bound.
    uint64_t deadline = plat::GetTickCount() + kRecordLimitMs;
    std::string record;
    size_t at = std::string::npos;
    for (;;) {
      record = plat::testing::ReadWholeFile(record_);
      // Windows spells the variable Path.
      at = record.find("\nenv=PATH=");
      if (at == std::string::npos) at = record.find("\nenv=Path=");
      if (at != std::string::npos || plat::GetTickCount() >= deadline) break;
      plat::Sleep(20);
    }
    if (at == std::string::npos) return "<no PATH>";
    std::string path = record.substr(at, record.find('\n', at + 1) - at);
    return path.substr(path.rfind(plat::PathListSeparator()) + 1);
  }

  plat::testing::ScratchRegistry scratch_;
  std::string dir_, record_, log_;
};

TEST_F(LauncherRun, TenEmptyAttemptsTwoSecondsApartThenTheDefaultDirectory) {
  SetJavaHome(nullptr);  // the key without the value
  std::string jre = (fs::path(dir_) / "default-jre").string();
  fs::create_directory(jre);
  EXPECT_EQ(Run(jre), 1);
  Lines expected = Head();
  for (int n = 0; n < 10; ++n)
    Append(expected, Attempt(n, kNoValue, ""));
  Append(expected, {"JRE path not found in registry...", "Using default JRE path...",
                    "Running the process..."});
  EXPECT_EQ(LogUntilThePatcher(), Join(expected));
  EXPECT_EQ(state.ms, kStartMs + 10 * 2000);
  EXPECT_EQ(PatcherJre(), jre);
}

TEST_F(LauncherRun, NeitherRegistryNorDefaultDirectoryEndsWithMinusTwo) {
  EXPECT_EQ(Run(""), -2);
  Lines expected = Head();
  for (int n = 0; n < 10; ++n)
    Append(expected, Attempt(n, kNoKey, ""));
  Append(expected, {"JRE path not found in registry...", "Default JRE path not found..."});
  EXPECT_EQ(log_, Join(expected));
  EXPECT_EQ(state.ms, kStartMs + 10 * 2000);
  EXPECT_FALSE(plat::testing::WaitForFile(record_, 0));
}

// The value changes while the launcher pauses: each attempt reads it afresh,
// and a value it finds ends the pauses.
TEST_F(LauncherRun, TheRegistryIsReadAfreshAfterEachPause) {
  const std::string tooLong(300, 'j'), found = (fs::path(dir_) / "jre3").string();
  state.afterSleep = [&](uint32_t) {
    if (state.ms == kStartMs + 2000) SetJavaHome(&tooLong);
    if (state.ms == kStartMs + 4000) SetJavaHome(&found);
  };
  EXPECT_EQ(Run(""), 1);
  Lines expected = Head();
  Append(expected, Attempt(0, kNoKey, ""));
  Append(expected, Attempt(1, kTooLong, ""));
  Append(expected, Attempt(2, kFound, found));
  Append(expected, {"JRE path string processing...", "Running the process..."});
  EXPECT_EQ(LogUntilThePatcher(), Join(expected));
  EXPECT_EQ(state.ms, kStartMs + 2 * 2000);
  EXPECT_EQ(PatcherJre(), found + plat::DirectorySeparator() + "bin");
}

// A JRE path that is relative (below whatever the working directory is) or that
// holds the list separator (entries of its own on the patcher's PATH) counts as
// none, from the registry and as the default directory.
TEST_F(LauncherRun, ARelativeJrePathOrOneHoldingTheListSeparatorIsNone) {
  const std::string sep(1, plat::PathListSeparator());
  const std::string jre = (fs::path(dir_) / "default-jre").string();
  fs::create_directory(jre);
  struct Case {
    std::string registry, defaultDir;
    const char* refusal;  // the line for the registry's text
    int exitCode;
  } cases[] = {
      {"jre", jre, "it is not absolute", 1},
      {jre + sep + ".", jre, "it holds the path list separator", 1},
      // "." exists wherever the launcher runs.
      {sep + jre, ".", "it holds the path list separator", -2},
  };
  for (const Case& c : cases) {
    fakeclock::Reset(kStartMs);
    log_.clear();
    fs::remove(record_);
    SetJavaHome(&c.registry);
    EXPECT_EQ(Run(c.defaultDir), c.exitCode) << c.registry;
    Lines expected = Head();
    for (int n = 0; n < 10; ++n) {
      Lines attempt = Attempt(n, kFound, c.registry);
      attempt.push_back(std::string("JRE path refused, ") + c.refusal + " >>" + c.registry + "<<");
      attempt.push_back("Delaying - Empty JRE path retrieved...");
      Append(expected, attempt);
    }
    expected.push_back("JRE path not found in registry...");
    if (c.exitCode == 1) {
      Append(expected, {"Using default JRE path...", "Running the process..."});
      EXPECT_EQ(LogUntilThePatcher(), Join(expected)) << c.registry;
      EXPECT_EQ(PatcherJre(), jre) << c.registry;
    } else {
      Append(expected,
             {"JRE path refused, it is not absolute >>.<<", "Default JRE path not found..."});
      EXPECT_EQ(log_, Join(expected)) << c.registry;
      EXPECT_FALSE(plat::testing::WaitForFile(record_, 0));
    }
  }
}

}  // namespace

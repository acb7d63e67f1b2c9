/*
 * Runs the launcher's JRE lookup, directory check and patcher start against real system services:
 * a scratch registry key, scratch directories and a child process. The JreLocation tests store
 * values with Set, fetch them with Read and compare the captured log word for word with what
 * Opening and Failed compose. The RunPatcher test starts a copy of the sample patcher and learns
 * what it was given from the record file it leaves.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/debug_log.h"
#include "launcher/jre_location.h"
#include "launcher/patcher.h"
#include "platform/error_text.h"
#include "platform/filesys.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/scratch.h"

namespace {

class JreLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = plat::testing::UseScratchRegistry("jre");
    quillet::resetLogState();
    quillet::logState().debugMode = true;
    quillet::logState().capture = &log_;
  }
  void TearDown() override {
    // The global log state points at log_, which dies with the fixture, so it has to let go of it
    // here.
    quillet::resetLogState();
    plat::testing::ReleaseScratchRegistry(scratch_);
  }
  // Stores the bytes exactly as given: a closing zero is there only if the caller counts it in.
  void Set(const char* name, uint32_t type, const std::string& bytes) {
    plat::reg::Key key;
    ASSERT_EQ(plat::reg::CreateKey(scratch_.keyBase.c_str(), &key), 0);
    ASSERT_EQ(plat::reg::SetValue(key, name, type, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<uint32_t>(bytes.size())),
              0);
    plat::reg::CloseKey(key);
  }
  std::string Read(const char* name) {
    // Leaves log_ with the lines of the latest lookup alone, so each comparison stands by itself.
    log_.clear();
    return quillet::getQuilletJREPath(scratch_.keyBase, name, "dflt");
  }
  std::string Opening() { return "Opening the registry key " + scratch_.keyBase + "...\n"; }
  static std::string Failed(const char* what, uint32_t code) {
    return std::string("FAILED! - lRegResult for ") + what + " {" + std::to_string(code) +
           "}: " + plat::SystemErrorText(code) + "\n";
  }

  plat::testing::ScratchRegistry scratch_;
  std::string log_;
};

TEST_F(JreLocation, ReadsTheValuesText) {
  // The length is spelled out because a plain literal would stop at its first zero: 12 characters
  // and the zero make 13.
  Set("Home", plat::reg::kTypeSz, std::string("C:\\Java\\jre\\\0", 13));
  Set("Expand", plat::reg::kTypeExpandSz, std::string("%JAVA%\0", 7));
  Set("NoZero", plat::reg::kTypeSz, "abc");
  Set("Empty", plat::reg::kTypeSz, std::string("\0", 1));
  // 259 characters and the zero make 260 bytes, which must still be read whole; the 301 bytes of
  // "Long" in the next test are refused.
  Set("Longest", plat::reg::kTypeSz, std::string(259, 'x') + '\0');
  Set("Embedded", plat::reg::kTypeBinary, std::string("ab\0cd", 5));
  EXPECT_EQ(Read("Home"), "C:\\Java\\jre\\");
  EXPECT_EQ(log_, Opening() + "Querying registry value...\nClosing key...\n");
  // Stored as "Expand" and asked for as "expand": letter case does not matter in the name, and
  // %JAVA% comes back without being replaced.
  EXPECT_EQ(Read("expand"), "%JAVA%");
  EXPECT_EQ(Read("NoZero"), "abc");
  EXPECT_EQ(Read("Empty"), "");
  EXPECT_EQ(Read("Longest"), std::string(259, 'x'));
  // A binary value is taken as text as well, and ends at its first zero byte.
  EXPECT_EQ(Read("Embedded"), "ab");
}

TEST_F(JreLocation, FailuresGiveTheDefaultAndTheirCodes) {
  // Nothing has been set yet, so the key itself is missing and opening it fails.
  EXPECT_EQ(Read("Home"), "dflt");
  EXPECT_EQ(log_, Opening() + Failed("Open Key", 2));
  // Storing another value creates the key, which moves the failure from the opening to the query;
  // the key is then closed before the failure is logged.
  Set("Other", plat::reg::kTypeSz, std::string("x\0", 2));
  EXPECT_EQ(Read("Home"), "dflt");
  EXPECT_EQ(log_,
            Opening() + "Querying registry value...\nClosing key...\n" + Failed("Query Value", 2));
  Set("Long", plat::reg::kTypeSz, std::string(300, 'x') + '\0');
  EXPECT_EQ(Read("Long"), "dflt");
  // 234 is the Windows code for more data than the buffer holds; the text is dropped for the
  // default, not cut short.
  EXPECT_EQ(log_, Opening() + "Querying registry value...\nClosing key...\n" +
                      Failed("Query Value", 234));
}

TEST(DirectoryExists, OnlyADirectoryItCanEnterAndTheWorkingDirectoryStays) {
  std::string dir = plat::testing::MakeScratchDirectory("direxists");
  std::string file = (std::filesystem::path(dir) / "file").string();
  plat::testing::WriteWholeFile(file, "x");
  auto before = std::filesystem::current_path();
  EXPECT_TRUE(quillet::directoryExists(dir));
  EXPECT_EQ(std::filesystem::current_path(), before);
  for (const std::string& path : {std::string(""), file, dir + "/missing"}) {
    EXPECT_FALSE(quillet::directoryExists(path)) << path;
    // The working directory must also be unchanged after a refusal, since it belongs to the whole
    // process.
    EXPECT_EQ(std::filesystem::current_path(), before);
  }
  plat::testing::RemoveScratchDirectory(dir);
}

// The patcher is started with the command line and environment it is given.
TEST(RunPatcher, StartsTheProgramWithTheJrePathOnItsPath) {
  std::string dir = plat::testing::MakeScratchDirectory("run patcher");
  std::string record = (std::filesystem::path(dir) / "record.txt").string();
  // Has to be set before the start, because the child learns the record file's name from the
  // environment it is handed.
  ASSERT_TRUE(plat::SetEnvVar("PELORIN_RECORD_FILE", record.c_str()));
  std::string path;
  plat::GetEnvVar("PATH", &path);
  // A path with a space: the program still starts, its command line carries the
  // path unquoted.
  std::string program = (std::filesystem::path(dir) / SAMPLE_PATCHER_NAME).string();
  std::filesystem::copy_file(plat::testing::ProgramBeside(SAMPLE_PATCHER_NAME), program);
  // The sample patcher exits with 3, so true speaks for the start and not for the program's
  // outcome.
  EXPECT_TRUE(quillet::runPatcher(program, "", "/the/jre"));
  // The record is renamed into place once written, so as soon as it exists it can be read whole.
  EXPECT_TRUE(plat::testing::WaitForFile(record, 10000));
  std::string text = plat::testing::ReadWholeFile(record);
  plat::SetEnvVar("PELORIN_RECORD_FILE", nullptr);
  std::string head = std::filesystem::path(program).string();
  // The unquoted path is split at its first space: a program under "/tmp/run patcher" sees only
  // /tmp/run as argv[0].
  head = head.substr(0, head.find(' '));
  EXPECT_NE(text.find("argv[0]=" + head + "\n"), std::string::npos) << text;
  // Windows spells the variable Path.
  std::string pathEntry = "env=Path=";
  if (text.find(pathEntry) == std::string::npos) pathEntry = "env=PATH=";
  EXPECT_NE(text.find(pathEntry + path + plat::PathListSeparator() + "/the/jre\n"),
            std::string::npos)
      << text;
  // Neither an empty program name, even with arguments, nor a missing file counts as started.
  EXPECT_FALSE(quillet::runPatcher("", "x", "/j"));
  EXPECT_FALSE(quillet::runPatcher((std::filesystem::path(dir) / "missing").string(), "", "/j"));
  plat::testing::RemoveScratchDirectory(dir);
}

}  // namespace

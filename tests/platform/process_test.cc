#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/error_text.h"
#include "platform/event.h"
#include "platform/filesys.h"
#include "platform/internal/command_line.h"
#include "platform/process.h"
#include "platform/testing/scratch.h"
#include "platform/wait.h"

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsByTheWindowsRules) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {"prog", {"prog"}},
      {"prog a b", {"prog", "a", "b"}},
      {"prog  \t a\t\tb  ", {"prog", "a", "b"}},
      {"C:\\dir\\prog.exe x", {"C:\\dir\\prog.exe", "x"}},
      {"\"C:\\Program Files\\p.exe\" x", {"C:\\Program Files\\p.exe", "x"}},
      // The program name ends at its closing quote; backslashes are literal there.
      {"\"a\\\"b c", {"a\\", "b", "c"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},
      {"prog \"\"", {"prog", ""}},
      {"prog \\\"a", {"prog", "\"a"}},
      {"prog \\\\\"a b\"", {"prog", "\\a b"}},
      {"prog \\\\\\\"a", {"prog", "\\\"a"}},
      {"prog a\\\\b \\c\\", {"prog", "a\\\\b", "\\c\\"}},
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},
      {"prog \"unterminated arg", {"prog", "unterminated arg"}},
      {"prog -x=\"1 2\" --y", {"prog", "-x=1 2", "--y"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  Args args = {"prog",    "plain",     "with space", "",     "q\"uote",
               "trail\\", "tab\there", "\\\\\"",     "a\\b", "end\\\\"};
  EXPECT_EQ(plat::SplitCommandLine(plat::JoinCommandLine(args).c_str()), args);
  Args spaced = {"C:\\Program Files\\p.exe", "x y"};
  EXPECT_EQ(plat::SplitCommandLine(plat::JoinCommandLine(spaced).c_str()), spaced);
}

bool BlockHas(const char* block, const std::string& entry) {
  for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1) {
    if (entry == p) return true;
  }
  return false;
}

TEST(Environment, VariablesShowInTheBlock) {
  ASSERT_TRUE(plat::SetEnvVar("PELORIN_TEST_VAR", "a=b; c"));
  std::string value;
  ASSERT_TRUE(plat::GetEnvVar("PELORIN_TEST_VAR", &value));
  EXPECT_EQ(value, "a=b; c");
  char* block = plat::ReadEnvironmentBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(BlockHas(block, "PELORIN_TEST_VAR=a=b; c"));
  plat::ReleaseEnvironmentBlock(block);
  ASSERT_TRUE(plat::SetEnvVar("PELORIN_TEST_VAR", nullptr));
  EXPECT_FALSE(plat::GetEnvVar("PELORIN_TEST_VAR", &value));
  block = plat::ReadEnvironmentBlock();
  EXPECT_FALSE(BlockHas(block, "PELORIN_TEST_VAR=a=b; c"));
  plat::ReleaseEnvironmentBlock(block);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(Process, StartsTheProgramWithTheGivenEnvironmentAndArguments) {
  std::string dir = plat::testing::MakeScratchDirectory("process");
  std::string record = (std::filesystem::path(dir) / "record.txt").string();
  std::string block =
      "PELORIN_RECORD_FILE=" + record + '\0' + "Alpha=1 2" + '\0' + "=C:=C:\\x" + '\0';
  std::string systemRoot;
  if (plat::GetEnvVar("SystemRoot", &systemRoot)) block += "SystemRoot=" + systemRoot + '\0';
  block += '\0';
  std::string program = plat::testing::ProgramBeside(SAMPLE_PATCHER_NAME);
  std::string line = "patcher one \"two words\" three\\\"q";
  plat::ProcessInfo info{};
  ASSERT_TRUE(plat::StartProcess(program.c_str(), line.data(), block.data(), &info));
  EXPECT_NE(info.processId, 0u);
  ASSERT_EQ(plat::WaitForSingleObject(info.process.get(), 30000), plat::kWaitObject0);
  uint32_t code = 0;
  ASSERT_TRUE(plat::ProcessExitCode(info.process.get(), &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(plat::CloseHandle(info.process.release()));

  std::vector<std::string> lines = Lines(plat::testing::ReadWholeFile(record));
  char cwd[1024];
  ASSERT_TRUE(plat::GetWorkingDirectory(cwd, sizeof cwd));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::string("cwd=") + cwd);
  EXPECT_EQ(lines[1], "argc=4");
  EXPECT_EQ(lines[2], "argv[0]=patcher");
  EXPECT_EQ(lines[3], "argv[1]=one");
  EXPECT_EQ(lines[4], "argv[2]=two words");
  EXPECT_EQ(lines[5], "argv[3]=three\"q");
  auto has = [&](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  };
  EXPECT_TRUE(has("env=Alpha=1 2"));
  EXPECT_TRUE(has("env=PELORIN_RECORD_FILE=" + record));
  plat::testing::RemoveScratchDirectory(dir);
}

TEST(Process, AMissingProgramIsNotStarted) {
  std::string line = "no-such-program x";
  plat::ProcessInfo info{};
  EXPECT_FALSE(plat::StartProcess("no-such-program", line.data(), nullptr, &info));
  EXPECT_EQ(plat::GetLastError(), 2u);
  EXPECT_FALSE(plat::StartProcess("", line.data(), nullptr, &info));
}

TEST(ErrorText, ACodeWithoutTextGivesTheEmptyText) {
  EXPECT_FALSE(plat::SystemErrorText(2).empty());
  EXPECT_EQ(plat::SystemErrorText(0x7ffffff0u), "");
}

TEST(FileSystem, WorkingDirectoryAndProgramDirectory) {
  char before[1024];
  ASSERT_TRUE(plat::GetWorkingDirectory(before, sizeof before));
  char tiny[2];
  EXPECT_FALSE(plat::GetWorkingDirectory(tiny, sizeof tiny));
  std::string dir = plat::testing::MakeScratchDirectory("cwd");
  ASSERT_TRUE(plat::SetWorkingDirectory(dir.c_str()));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir));
  EXPECT_FALSE(plat::SetWorkingDirectory(""));
  EXPECT_FALSE(plat::SetWorkingDirectory((dir + "/missing").c_str()));
  ASSERT_TRUE(plat::SetWorkingDirectory(before));
  plat::testing::RemoveScratchDirectory(dir);
  EXPECT_TRUE(std::filesystem::exists(plat::testing::ProgramBeside(SAMPLE_PATCHER_NAME)));
}

}  // namespace

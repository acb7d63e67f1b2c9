// Starting programs without an application path (found on PATH), and children
// whose handle is closed before they end.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/filesys.h"
#include "platform/process.h"
#include "platform/testing/scratch.h"
#include "platform/wait.h"

namespace {

class PathSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::GetEnvVar("PATH", &savedPath_);
    char cwd[1024];
    ASSERT_TRUE(plat::GetWorkingDirectory(cwd, sizeof cwd));
    savedCwd_ = cwd;
  }
  void TearDown() override {
    plat::SetEnvVar("PATH", savedPath_.c_str());
    plat::SetWorkingDirectory(savedCwd_.c_str());
  }
  bool Start(const char* line) {
    std::string writable = line;
    plat::ProcessInfo info{};
    if (!plat::StartProcess(nullptr, writable.data(), nullptr, &info)) return false;
    EXPECT_EQ(plat::WaitForSingleObject(info.process.get(), 30000), plat::kWaitObject0);
    info.process.reset();
    return true;
  }
  std::string savedPath_, savedCwd_;
};

TEST_F(PathSearch, BareNamesOnlyOnAbsolutePathEntries) {
  std::string bin = plat::ProgramDirectory();
  plat::SetEnvVar("PATH", ("::relative:" + bin).c_str());
  EXPECT_TRUE(Start("sample_patcher a b"));
  // Neither the working directory nor relative entries are searched.
  ASSERT_TRUE(plat::SetWorkingDirectory(bin.c_str()));
  plat::SetEnvVar("PATH", ".::bin");
  EXPECT_FALSE(Start("sample_patcher a"));
  EXPECT_EQ(plat::GetLastError(), 2u);
  EXPECT_FALSE(Start("./sample_patcher a"));
  EXPECT_TRUE(Start((bin + "/sample_patcher a").c_str()));
  EXPECT_TRUE(Start(("\"" + bin + "/sample_patcher\" a").c_str()));
}

bool ProcessGone(uint32_t pid) {
  return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

TEST(ProcessHandle, AChildWhoseHandleIsClosedEarlyIsReapedWhenItEnds) {
  std::string tool = plat::testing::ProgramBeside("registry_tool");
  std::string line = "registry_tool sleep 300";
  plat::ProcessInfo info{};
  ASSERT_TRUE(plat::StartProcess(tool.c_str(), line.data(), nullptr, &info));
  EXPECT_EQ(plat::WaitForSingleObject(info.process.get(), 0), plat::kWaitTimeout);
  uint32_t code = 0;
  ASSERT_TRUE(plat::ProcessExitCode(info.process.get(), &code));
  EXPECT_EQ(code, plat::kStillActive);
  info.process.reset();
  uint64_t start = plat::GetTickCount();
  while (!ProcessGone(info.processId) && plat::GetTickCount() - start < 10000)
    plat::Sleep(20);
  EXPECT_TRUE(ProcessGone(info.processId)) << "no zombie left behind";
}

int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// Many programs still running when their handles close cost one reaper thread,
// not one each, and every one of them is reaped once it ends.
TEST(ProcessHandle, ManyRunningChildrenAreReapedByOneThread) {
  constexpr int kChildren = 200;
  // The reaper may exist already from another test: count it in.
  const int before = ThreadCount();
  std::vector<uint32_t> pids;
  for (int i = 0; i < kChildren; ++i) {
    std::string line = "sleep 60";
    plat::ProcessInfo info{};
    ASSERT_TRUE(plat::StartProcess("/bin/sleep", line.data(), nullptr, &info)) << i;
    pids.push_back(info.processId);
    info.process.reset();
  }
  EXPECT_LE(ThreadCount(), before + 1);
  for (uint32_t pid : pids)
    kill(static_cast<pid_t>(pid), SIGKILL);
  uint64_t start = plat::GetTickCount();
  auto allGone = [&] {
    for (uint32_t pid : pids) {
      if (!ProcessGone(pid)) return false;
    }
    return true;
  };
  while (!allGone() && plat::GetTickCount() - start < 10000)
    plat::Sleep(20);
  EXPECT_TRUE(allGone()) << "zombies left behind";
  EXPECT_LE(ThreadCount(), before + 1);
}

}  // namespace

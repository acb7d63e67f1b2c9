// The registry file behind the POSIX registry: what the file holds, when it is
// read, who may write it, and writers in several processes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/event.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/child.h"
#include "platform/testing/scratch.h"

namespace {

namespace reg = plat::reg;
namespace fs = std::filesystem;
using plat::testing::ReadWholeFile;
using plat::testing::WriteWholeFile;

class RegistryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = plat::testing::UseScratchRegistry(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(scratch_.directory, fs::perms::owner_all, fs::perm_options::add, error);
    plat::testing::ReleaseScratchRegistry(scratch_);
  }
  std::string Text(const char* path, const char* name) {
    reg::Key key;
    if (reg::OpenKey(path, &key) != 0) return "<no key>";
    char data[300] = {};
    uint32_t size = sizeof data - 1;
    int32_t r = reg::QueryValue(key, name, nullptr, reinterpret_cast<uint8_t*>(data), &size);
    reg::CloseKey(key);
    return r == 0 ? std::string(data) : "<" + std::to_string(r) + ">";
  }
  int32_t Write(const char* path, const char* name, const std::string& text) {
    reg::Key key;
    int32_t r = reg::CreateKey(path, &key);
    if (r != 0) return r;
    r = reg::SetValue(key, name, reg::kTypeSz, reinterpret_cast<const uint8_t*>(text.c_str()),
                      static_cast<uint32_t>(text.size() + 1));
    reg::CloseKey(key);
    return r;
  }
  // Runs the registry tool, as another user when this one can read anything.
  plat::testing::ChildResult RunToolAsOther(std::vector<std::string> args) {
    plat::testing::ChildSpec child;
    std::vector<std::string>& argv = child.argv;
    if (RunningAsRoot())
      argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(plat::testing::ProgramBeside("registry_tool"));
    argv.insert(argv.end(), args.begin(), args.end());
    return plat::testing::RunChild(child, 30000);
  }
  static bool RunningAsRoot() {
    // Root reads a file nobody may read.
    std::string probe = fs::temp_directory_path() / "pelorin-root-probe";
    WriteWholeFile(probe, "x");
    fs::permissions(probe, fs::perms::none);
    bool root = ReadWholeFile(probe) == "x";
    fs::remove(probe);
    return root;
  }

  plat::testing::ScratchRegistry scratch_;
};

TEST_F(RegistryFileTest, AMissingFileIsAnEmptyRegistry) {
  reg::Key key;
  ASSERT_EQ(reg::OpenKey("", &key), 0);
  reg::CloseKey(key);
  EXPECT_EQ(reg::OpenKey("SOFTWARE", &key), 2);
  EXPECT_FALSE(fs::exists(scratch_.file));
}

TEST_F(RegistryFileTest, TheFileIsReadAfreshAtEveryOpen) {
  WriteWholeFile(scratch_.file,
                 "REGEDIT4\n[HKEY_LOCAL_MACHINE]\n@=\"root\"\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"Home\"=\"/opt/one\"\n");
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
  WriteWholeFile(scratch_.file,
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_CURRENT_USER\\Software\\Other]\n\"Mine\"=\"theirs\"\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\nnot a value line\n\"Old\"=\"o\"\n");
  fs::permissions(scratch_.file,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(Write("software\\QUILLET", "New", "n"), 0);
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "Old"), "o");
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "new"), "n");
  std::string text = ReadWholeFile(scratch_.file);
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Other]\n\"Mine\"=\"theirs\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(fs::status(scratch_.file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const auto& entry : fs::directory_iterator(scratch_.directory)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "registry.reg" || name == "registry.reg.lock") << name;
  }
}

TEST_F(RegistryFileTest, WithoutRightsReadsAndWritesFailWithAccessDenied) {
  ASSERT_EQ(Write("SOFTWARE\\Quillet", "Home", "/opt/jre"), 0);
  std::string before = ReadWholeFile(scratch_.file);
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
  fs::permissions(scratch_.file, fs::perms::none);
  read = RunToolAsOther({"get", "SOFTWARE\\Quillet", "Home"});
  ASSERT_TRUE(read.ended);
  EXPECT_EQ(read.exitCode, 5) << read.err;
  EXPECT_EQ(ReadWholeFile(scratch_.file), before);
}

TEST_F(RegistryFileTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kEach = 60;
  std::string tool = plat::testing::ProgramBeside("registry_tool");
  plat::ProcessInfo writers[2];
  for (int i = 0; i < 2; ++i) {
    std::string line = tool + " put SOFTWARE\\Quillet\\Shared w" + std::to_string(i) + "_ " +
                       std::to_string(kEach);
    ASSERT_TRUE(plat::StartProcess(tool.c_str(), line.data(), nullptr, &writers[i]));
  }
  // And this process writes at the same time.
  for (int n = 0; n < kEach; ++n) {
    ASSERT_EQ(Write("SOFTWARE\\Quillet\\Shared", ("self_" + std::to_string(n)).c_str(), "s"), 0);
  }
  for (plat::ProcessInfo& w : writers) {
    ASSERT_EQ(plat::WaitForSingleObject(w.process, 60000), plat::kWaitObject0);
    uint32_t code = 99;
    ASSERT_TRUE(plat::ProcessExitCode(w.process, &code));
    EXPECT_EQ(code, 0u);
    plat::CloseHandle(w.process);
  }
  for (const char* prefix : {"w0_", "w1_", "self_"}) {
    for (int n = 0; n < kEach; ++n) {
      std::string name = prefix + std::to_string(n);
      EXPECT_NE(Text("SOFTWARE\\Quillet\\Shared", name.c_str())[0], '<') << name;
    }
  }
}

}  // namespace

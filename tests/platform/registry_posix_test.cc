// The registry file behind the POSIX registry: what the file holds, when it is
// read, who may write it, and writers in several processes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/event.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/child.h"
#include "platform/testing/scratch.h"
#include "platform/wait.h"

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
  // Runs the registry tool behind the prefix's words, with the environment
  // changed as given.
  static plat::testing::ChildResult RunTool(std::vector<std::string> prefix,
                                            const std::vector<std::string>& args,
                                            const std::vector<std::string>& environment = {}) {
    plat::testing::ChildSpec child;
    child.argv = std::move(prefix);
    child.argv.push_back(plat::testing::ProgramBeside("registry_tool"));
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    child.replaceEnvironment = true;
    child.environment = plat::testing::EnvironmentWith(environment);
    return plat::testing::RunChild(child, 30000);
  }
  // As another user when this one can read anything.
  plat::testing::ChildResult RunToolAsOther(const std::vector<std::string>& args) {
    std::vector<std::string> prefix;
    if (RunningAsRoot())
      prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    return RunTool(prefix, args);
  }
  // As this user without the privileges that pass over file permissions.
  plat::testing::ChildResult RunToolWithoutRights(
      const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return RunTool(plat::testing::WithoutPrivileges(), args, environment);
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
                 "; written by hand\n"
                 "[HKEY_CURRENT_USER\\Software\\Other]\n\"Mine\"=\"theirs\"\n"
                 "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n\"Ghost\"=\"g\"\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\nnot a value line\n\"Old\"=\"o\"\n");
  fs::permissions(scratch_.file,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(Write("software\\QUILLET", "New", "n"), 0);
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "Old"), "o");
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "new"), "n");
  std::string text = ReadWholeFile(scratch_.file);
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  for (const char* kept : {"; written by hand\n[HKEY_CURRENT_USER\\Software\\Other]\n"
                           "\"Mine\"=\"theirs\"\n",
                           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n\"Ghost\"=\"g\"\n",
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\nnot a value line\n"
                           "\"Old\"=\"o\"\n\"New\"=\"n\"\n"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
  }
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

TEST_F(RegistryFileTest, APathThatIsNoRegularFileIsRefusedWithoutBlocking) {
  std::string fifo = scratch_.directory + "/fifo.reg";
  plat::testing::ChildSpec mkfifo;
  mkfifo.argv = {"/usr/bin/mkfifo", fifo};
  plat::testing::ChildResult made = plat::testing::RunChild(mkfifo, 10000);
  ASSERT_TRUE(made.ended && made.exitCode == 0) << made.err;
  std::string directory = scratch_.directory + "/directory.reg";
  fs::create_directory(directory);
  for (const std::string& path : {fifo, directory, std::string("/dev/zero")}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"get", "SOFTWARE", "Home"},
          std::vector<std::string>{"put", "SOFTWARE", "v", "1"}}) {
      plat::testing::ChildResult run = RunTool({}, args, {"PELORIN_REGISTRY=" + path});
      ASSERT_TRUE(run.ended) << args[0] << " blocked on " << path;
      EXPECT_EQ(run.err, "1016\n") << args[0] << " " << path;
    }
  }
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
    for (const char* stale : {"/registry.reg", "/etc/middle.reg", "/etc/real.reg"})
      fs::remove(scratch_.directory + stale, error);
    if (c.targetExists) {
      WriteWholeFile(real, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"Old\"=\"o\"\n");
      fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    for (const auto& [link, target] : c.links) {
      std::string at = link[0] == '/' ? link : scratch_.directory + "/" + link;
      fs::create_symlink(target, at);
    }
    ASSERT_EQ(Write("SOFTWARE\\Quillet", "New", "n"), 0) << c.name;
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
      "\"Mode0\"=\"machine\"\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Quillet]\n";
  WriteWholeFile(scratch_.file, machine);
  fs::permissions(scratch_.file,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  // The user's value wins over the machine's; the machine's others show through.
  plat::testing::ChildResult put = RunToolWithoutRights({"put", "SOFTWARE\\Quillet", "Mode", "1"});
  ASSERT_TRUE(put.ended);
  EXPECT_EQ(put.exitCode, 0) << put.err;
  EXPECT_EQ(ReadWholeFile(scratch_.file), machine);
  EXPECT_NE(ReadWholeFile(scratch_.userFile)
                .find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n\"Mode0\"=\"value of Mode0\"\n"),
            std::string::npos)
      << ReadWholeFile(scratch_.userFile);
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "Mode0"), "value of Mode0");
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "Home"), "/opt/jre");
  plat::testing::ChildResult get = RunToolWithoutRights({"get", "software\\quillet", "mode0"});
  EXPECT_EQ(get.out, "value of Mode0\n") << get.err;

  // Keys merge: one only the overlay has opens too.
  ASSERT_EQ(RunToolWithoutRights({"put", "SOFTWARE\\Quillet\\Mine", "v", "1"}).exitCode, 0);
  EXPECT_EQ(Text("SOFTWARE\\Quillet\\Mine", "v0"), "value of v0");

  // Only SOFTWARE has an overlay, as on Windows.
  plat::testing::ChildResult system = RunToolWithoutRights({"put", "SYSTEM\\Quillet", "v", "1"});
  EXPECT_EQ(system.exitCode, 5) << system.err;
  EXPECT_EQ(ReadWholeFile(scratch_.userFile).find("SYSTEM"), std::string::npos);

  // Deleting the user's value shows the machine's again; the machine's own stays.
  EXPECT_EQ(RunToolWithoutRights({"del", "SOFTWARE\\Quillet", "Mode0"}).exitCode, 0);
  EXPECT_EQ(Text("SOFTWARE\\Quillet", "Mode0"), "machine");
  EXPECT_EQ(RunToolWithoutRights({"del", "SOFTWARE\\Quillet", "Home"}).exitCode, 5);
  EXPECT_EQ(ReadWholeFile(scratch_.file), machine);
}

TEST_F(RegistryFileTest, TheOverlayLiesInTheUsersConfigurationDirectory) {
  WriteWholeFile(scratch_.file, "REGEDIT4\n");
  fs::permissions(scratch_.file, fs::perms::owner_read);
  const std::string home = scratch_.directory + "/home";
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
    fs::remove_all(home, error);
    plat::testing::ChildResult put = RunToolWithoutRights(
        {"put", "SOFTWARE\\Quillet", "v", "1"}, {"XDG_CONFIG_HOME=" + c.config, "HOME=" + home});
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
    ASSERT_EQ(plat::WaitForSingleObject(w.process.get(), 60000), plat::kWaitObject0);
    uint32_t code = 99;
    ASSERT_TRUE(plat::ProcessExitCode(w.process.get(), &code));
    EXPECT_EQ(code, 0u);
    w.process.reset();
  }
  for (const char* prefix : {"w0_", "w1_", "self_"}) {
    for (int n = 0; n < kEach; ++n) {
      std::string name = prefix + std::to_string(n);
      EXPECT_NE(Text("SOFTWARE\\Quillet\\Shared", name.c_str())[0], '<') << name;
    }
  }
}

}  // namespace

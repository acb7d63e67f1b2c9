#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/handle.h"
#include "platform/internal/events_dir_posix.h"
#include "platform/testing/events_dir_for_testing.h"
#include "platform/window.h"
#include "tests/platform/test_names.h"
#include "tests/platform/window_fixture.h"

namespace windowtest {
namespace {

namespace fs = std::filesystem;

fs::path SocketFile(const std::string& className) {
  std::string dir;
  EXPECT_TRUE(plat::posix::EventsDirectory(&dir));
  return fs::path(dir) / plat::posix::ObjectFileName("window." + className);
}

TEST_F(WindowTest, TheClassSocketLivesInTheEventsDirectory) {
  EXPECT_TRUE(fs::is_socket(SocketFile(className_)));
  StopLoop();
  EXPECT_FALSE(fs::exists(SocketFile(className_)));
}

// An events directory whose socket paths do not fit a socket address.
class LongDirectoryWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::posix::EventsDirectory(&saved_));
    fs::path dir = fs::path(saved_) / std::string(120, 'd');
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    plat::posix::SetEventsDirectoryForTesting(dir.string());
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    plat::posix::SetEventsDirectoryForTesting(saved_);
  }
  std::string saved_;
};

TEST_F(LongDirectoryWindowTest, AClassWhoseSocketPathIsLongStillGetsItsMessages) {
  fs::path socket = SocketFile(className_);
  EXPECT_GT(socket.string().size(), 108u);
  EXPECT_TRUE(fs::is_socket(socket));
  EXPECT_EQ(Send(plat::kWmPowerBroadcast, plat::kPbtApmSuspend, 21), 42);
  StopLoop();
  EXPECT_FALSE(fs::exists(socket));
}

// Another listener on the class's socket file: here this process's own listener of
// a second class, moved under the first class's name.
TEST(WindowPosix, ALiveListenerKeepsTheNameAndAStaleSocketIsReplaced) {
  plat::Instance instance = plat::ProgramInstance();
  std::string holder = testnames::Unique("holder");
  std::string wanted = testnames::Unique("wanted");
  ASSERT_TRUE(plat::RegisterWindowClass(holder.c_str(), &TestProc, instance));
  fs::rename(SocketFile(holder), SocketFile(wanted));
  EXPECT_FALSE(plat::RegisterWindowClass(wanted.c_str(), &TestProc, instance));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorClassAlreadyExists);

  // The holder's listener closes; its socket file, under the wanted name, stays.
  ASSERT_TRUE(plat::UnregisterWindowClass(holder.c_str(), instance));
  ASSERT_TRUE(fs::is_socket(SocketFile(wanted)));
  EXPECT_TRUE(plat::RegisterWindowClass(wanted.c_str(), &TestProc, instance));
  EXPECT_TRUE(plat::UnregisterWindowClass(wanted.c_str(), instance));
}

TEST(WindowPosix, AFileThatIsNoSocketIsNeverReplaced) {
  std::string name = testnames::Unique("not-a-socket");
  fs::path file = SocketFile(name);
  std::ofstream(file) << "someone's";
  EXPECT_FALSE(plat::RegisterWindowClass(name.c_str(), &TestProc, plat::ProgramInstance()));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorClassAlreadyExists);
  EXPECT_TRUE(fs::is_regular_file(file));
  fs::remove(file);
}

TEST(WindowPosix, MessageBoxIsOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(plat::ShowMessageBox("Could not register", "SystemCleanup", plat::kMbIconError), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SystemCleanup: Could not register\n");
}

}  // namespace
}  // namespace windowtest

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/handle.h"
#include "platform/internal/events_dir_posix.h"
#include "platform/testing/events_dir_for_testing.h"
#include "platform/testing/window_message.h"
#include "platform/window.h"
#include "tests/platform/test_names.h"
#include "tests/platform/window_fixture.h"

namespace windowtest {
namespace {

namespace fs = std::filesystem;

// The class's common socket (processId 0) or one process's own.
fs::path SocketFile(const std::string& className, int processId = 0) {
  std::string dir;
  EXPECT_TRUE(plat::posix::EventsDirectory(&dir));
  std::string file = plat::posix::ObjectFileName("window." + className);
  if (processId != 0) file += "@" + std::to_string(processId);
  return fs::path(dir) / file;
}

ino_t Inode(const fs::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

intptr_t SendToOwnSocket(const std::string& className, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) {
  intptr_t result = -999;
  EXPECT_TRUE(plat::testing::SendProcessWindowMessage(className, getpid(), message, wParam, lParam,
                                                      &result, kBoundMs));
  return result;
}

TEST_F(WindowTest, TheClassSocketsLiveInTheEventsDirectory) {
  EXPECT_TRUE(fs::is_socket(SocketFile(className_)));
  EXPECT_TRUE(fs::is_socket(SocketFile(className_, getpid())));
  EXPECT_EQ(SendToOwnSocket(className_, plat::kWmPowerBroadcast, plat::kPbtApmSuspend, 4), 8);
  StopLoop();
  EXPECT_FALSE(fs::exists(SocketFile(className_)));
  EXPECT_FALSE(fs::exists(SocketFile(className_, getpid())));
}

// The directory goes while the window lives: its loop makes both sockets again
// (and lets rm -r finish first, or remove_all would throw).
TEST_F(WindowTest, SocketsRemovedWithTheirDirectoryComeBack) {
  std::string dir;
  ASSERT_TRUE(plat::posix::EventsDirectory(&dir));
  fs::remove_all(dir);
  ASSERT_TRUE(plat::testing::WaitForWindow(className_, kBoundMs)) << "no common socket again";
  EXPECT_EQ(Send(plat::kWmPowerBroadcast, plat::kPbtApmSuspend, 21), 42);
  EXPECT_EQ(SendToOwnSocket(className_, plat::kWmPowerBroadcast, plat::kPbtApmSuspend, 5), 10);
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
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
  EXPECT_EQ(SendToOwnSocket(className_, plat::kWmPowerBroadcast, plat::kPbtApmSuspend, 3), 6);
  StopLoop();
  EXPECT_FALSE(fs::exists(socket));
}

// Another process's listener on the class's common socket: here this process's
// own listener of a second class, moved under the first class's common name.
// The class still registers, on its own socket, and leaves the common one alone
// until nobody listens there.
TEST(WindowPosix, ALiveListenerKeepsTheCommonNameAndAStaleSocketIsReplaced) {
  plat::Instance instance = plat::ProgramInstance();
  std::string holder = testnames::Unique("holder");
  std::string wanted = testnames::Unique("wanted");
  ASSERT_TRUE(plat::RegisterWindowClass(holder.c_str(), &TestProc, instance));
  fs::rename(SocketFile(holder), SocketFile(wanted));
  // A second link keeps the holder's inode taken, so no new file gets its number.
  const fs::path pin = SocketFile(wanted).string() + ".pin";
  fs::create_hard_link(SocketFile(wanted), pin);
  const ino_t held = Inode(SocketFile(wanted));
  ASSERT_TRUE(plat::RegisterWindowClass(wanted.c_str(), &TestProc, instance));
  EXPECT_TRUE(fs::is_socket(SocketFile(wanted, getpid())));
  EXPECT_EQ(Inode(SocketFile(wanted)), held);
  ASSERT_TRUE(plat::UnregisterWindowClass(wanted.c_str(), instance));
  EXPECT_EQ(Inode(SocketFile(wanted)), held) << "removed a name it did not have";

  // The holder's listener closes; its socket file, under the wanted name, stays.
  ASSERT_TRUE(plat::UnregisterWindowClass(holder.c_str(), instance));
  ASSERT_TRUE(fs::is_socket(SocketFile(wanted)));
  ASSERT_TRUE(plat::RegisterWindowClass(wanted.c_str(), &TestProc, instance));
  EXPECT_TRUE(fs::is_socket(SocketFile(wanted)));
  EXPECT_NE(Inode(SocketFile(wanted)), held);
  EXPECT_TRUE(plat::UnregisterWindowClass(wanted.c_str(), instance));
  EXPECT_FALSE(fs::exists(SocketFile(wanted)));
  fs::remove(pin);
}

TEST(WindowPosix, AFileThatIsNoSocketIsNeverReplaced) {
  std::string name = testnames::Unique("not-a-socket");
  fs::path file = SocketFile(name);
  std::ofstream(file) << "someone's";
  plat::Instance instance = plat::ProgramInstance();
  ASSERT_TRUE(plat::RegisterWindowClass(name.c_str(), &TestProc, instance));
  EXPECT_TRUE(fs::is_socket(SocketFile(name, getpid())));
  EXPECT_TRUE(plat::UnregisterWindowClass(name.c_str(), instance));
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 9u);
  fs::remove(file);
}

TEST(WindowPosix, MessageBoxIsOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(plat::ShowMessageBox("Could not register", "SystemCleanup", plat::kMbIconError), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SystemCleanup: Could not register\n");
}

}  // namespace
}  // namespace windowtest

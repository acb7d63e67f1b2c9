// Another local user against the events directory: a directory squatted before
// the client starts is refused (and said so), one made again by that user during
// a run is left alone, and a message that user sends to a window socket is not
// taken. What users do every day (a newer client replaces the running one, the
// quit option stops it) still works with and without XDG_RUNTIME_DIR.
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "client/base/result_codes.h"
#include "platform/testing/events_dir_for_testing.h"
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;
namespace pt = plat::testing;

constexpr uid_t kOtherUser = 65534;
constexpr uint32_t kPowerBroadcast = 0x218;
constexpr uintptr_t kApmSuspend = 4;
constexpr uint32_t kQuietMs = 300;  // long enough for a wrongly taken message to arrive

#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root"

// Runs body in a child process as uid (and the same gid, no groups): its result,
// 255 when the identity could not be taken.
int AsUser(uid_t uid, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
        setresuid(uid, uid, uid) != 0) {
      _exit(255);
    }
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// An unused uid for the victim, so that its /tmp name is the test's alone.
uid_t VictimUid() {
  return 40000 + static_cast<uid_t>(getpid() % 20000);
}

mode_t ModeOf(const fs::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Once file is there: whether every file in dir is the owner's only (mode 0600),
// bounded (a socket is bound first and then made so).
bool WaitForOwnerOnlyFiles(const fs::path& dir, const fs::path& file) {
  uint64_t deadline = plat::GetTickCount() + kWaitMs;
  for (;;) {
    bool all = fs::exists(file);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
      all = all && ModeOf(entry.path()) == 0600;
    if (all || plat::GetTickCount() > deadline) return all;
    plat::Sleep(10);
  }
}

std::string OwnSocket(pt::Child* child) {
  return "window.SystemCleanup@" + std::to_string(pt::ChildProcessId(child));
}

class EventsDirTrust : public WindowScenario {
 protected:
  // Clients from now on run through env with these words (unsetting or setting
  // variables), PELORIN_EVENTS_DIR removed, under umask 0 (the most permissive).
  void UseEnvironment(std::vector<std::string> words, uid_t uid = 0) {
    world.commandPrefix.clear();
    if (uid != 0) {
      world.commandPrefix = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                             "--regid=" + std::to_string(uid), "--clear-groups"};
    }
    for (const char* word : {"/bin/sh", "-c", "umask 0; exec \"$@\"", "sh", "/usr/bin/env", "-u",
                             "PELORIN_EVENTS_DIR"}) {
      world.commandPrefix.push_back(word);
    }
    world.commandPrefix.insert(world.commandPrefix.end(), words.begin(), words.end());
  }

  // The world's files become the victim's, who runs the clients.
  void GiveWorldTo(uid_t uid) {
    for (const auto& entry : fs::recursive_directory_iterator(world.dir))
      ASSERT_EQ(lchown(entry.path().c_str(), uid, uid), 0) << entry.path();
    ASSERT_EQ(chown(world.dir.c_str(), uid, uid), 0);
  }

  // A newer client replaces the running one, the quit option stops that one, and
  // every file the clients made in dir is theirs alone.
  void ExpectReplaceAndQuit(const fs::path& dir) {
    pt::Child* first = Start();
    Connection c1;
    Connect(&c1);
    pt::Child* second = Start();
    EXPECT_TRUE(WaitPeerClosed(c1, kWaitMs)) << "the first client kept its connection";
    CloseConnection(&c1);
    EXPECT_EQ(WaitExit(first), 0) << Output(first);
    Connection c2;
    Connect(&c2);
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_TRUE(WaitForOwnerOnlyFiles(dir, dir / OwnSocket(second)))
        << "a file in " << dir << " is open to others, or the window's socket is missing";
    auto quit = RunClient(world, {Address(server.port), "q"}, kWaitMs);
    EXPECT_EQ(quit.exitCode, 0) << quit.err;
    EXPECT_TRUE(WaitPeerClosed(c2, kWaitMs)) << "the quit option did not stop the client";
    CloseConnection(&c2);
    EXPECT_EQ(WaitExit(second), 0) << Output(second);
  }
};

TEST_F(EventsDirTrust, ANewerClientReplacesTheRunningOneAndQuitStopsItWithAndWithoutRuntimeDir) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const fs::path runtime = fs::path(world.dir) / "run";
  const fs::path home = fs::path(world.dir) / "home";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);
  struct Case {
    const char* what;
    std::vector<std::string> words;
    fs::path dir;
  } cases[] = {
      {"runtime directory", {"XDG_RUNTIME_DIR=" + runtime.string()}, runtime / "pelorin-events"},
      {"no runtime directory",
       {"-u", "XDG_RUNTIME_DIR", "HOME=" + home.string()},
       home / ".cache" / (std::string("pelorin-events-") + host)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseEnvironment(c.words);
    ExpectReplaceAndQuit(c.dir);
  }
}

// Another user made /tmp/pelorin-events-UID first (mode 0777); without a runtime
// directory of its own the victim's client ends at once, saying why, instead of
// running on without its window and events. Given a safe directory it works.
TEST_F(EventsDirTrust, ADirectorySquattedInTmpIsRefusedAndSaidSo) {
  SKIP_UNLESS_ROOT();
  const uid_t victim = VictimUid();
  const std::string squatted = "/tmp/pelorin-events-" + std::to_string(victim);
  const fs::path othersRuntime = fs::path(world.dir) / "others-run";
  std::error_code ignored;
  fs::remove_all(squatted, ignored);
  ASSERT_EQ(
      AsUser(
          kOtherUser,
          [&] { return mkdir(squatted.c_str(), 0777) != 0 || chmod(squatted.c_str(), 0777) != 0; }),
      0);
  fs::create_directory(othersRuntime);
  fs::permissions(othersRuntime, fs::perms::owner_all, fs::perm_options::replace);
  GiveWorldTo(victim);
  ASSERT_EQ(chown(othersRuntime.c_str(), kOtherUser, kOtherUser), 0);

  const fs::path runtime = fs::path(world.dir) / "run";
  struct Case {
    const char* what;
    std::vector<std::string> words;
  } cases[] = {
      {"no runtime directory", {"-u", "XDG_RUNTIME_DIR", "HOME=/nonexistent"}},
      // As under sudo -E: the runtime directory is another user's, and passed over.
      {"another user's runtime directory",
       {"XDG_RUNTIME_DIR=" + othersRuntime.string(), "HOME=/nonexistent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseEnvironment(c.words, victim);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{Address(server.port)}, {Address(server.port), "q"}}) {
      auto run = RunClient(world, args, kWaitMs);
      EXPECT_TRUE(run.ended);
      EXPECT_EQ(run.exitCode, pelorin::kErrNoPrivateEventsDir) << run.err;
      EXPECT_NE(run.err.find(squatted + " is not used: it belongs to another user (uid 65534"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find("Could not register class"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_empty(squatted)) << "the client made files in the squatted directory";
  }
  fs::remove_all(squatted, ignored);

  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(chown(runtime.c_str(), victim, victim), 0);
  UseEnvironment({"XDG_RUNTIME_DIR=" + runtime.string()}, victim);
  ExpectReplaceAndQuit(runtime / "pelorin-events");
}

// The events directory lies in a shared sticky directory; while the client runs
// it is removed and another user's directory takes its place: the client says so
// once and puts nothing into it.
TEST_F(EventsDirTrust, ADirectoryAnotherUserMakesAgainDuringARunIsLeftAlone) {
  SKIP_UNLESS_ROOT();
  const fs::path shared = fs::path(world.dir) / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
  world.eventsDir = (shared / "ev").string();
  plat::posix::SetEventsDirectoryForTesting(world.eventsDir);
  pt::Child* client = Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(WaitForOwnWindow(client)) << Output(client);

  const std::string foreign = (shared / "foreign").string();
  ASSERT_EQ(AsUser(kOtherUser,
                   [&] {
                     return mkdir(foreign.c_str(), 0777) != 0 || chmod(foreign.c_str(), 0777) != 0;
                   }),
            0);
  fs::remove_all(world.eventsDir);
  fs::rename(foreign, world.eventsDir);

  const std::string said = world.eventsDir + " is not used: it belongs to another user";
  uint64_t deadline = plat::GetTickCount() + kWaitMs;
  while (pt::ChildErrors(client).find(said) == std::string::npos &&
         plat::GetTickCount() < deadline) {
    plat::Sleep(20);
  }
  const std::string errors = pt::ChildErrors(client);
  ASSERT_NE(errors.find(said), std::string::npos) << Output(client);
  EXPECT_EQ(errors.find(said), errors.rfind(said)) << "said more than once";
  EXPECT_TRUE(fs::is_empty(world.eventsDir)) << "the client made files in another user's directory";
  // The client runs on with its server.
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

// Even where another user can reach a window socket (a directory opened up by
// hand), the window does not take that user's message; the user's own still
// arrive. Started under umask 0, the socket is the owner's only.
TEST_F(EventsDirTrust, AWindowMessageFromAnotherUserIsClosedUnread) {
  SKIP_UNLESS_ROOT();
  UseEnvironment({"PELORIN_EVENTS_DIR=" + world.eventsDir});
  pt::Child* client = Start();
  Connection c;
  Connect(&c);
  const std::string socketPath = world.eventsDir + "/" + OwnSocket(client);
  ASSERT_TRUE(WaitForOwnerOnlyFiles(world.eventsDir, socketPath)) << Output(client);

  ASSERT_EQ(chmod(world.eventsDir.c_str(), 0711), 0);
  ASSERT_EQ(chmod(world.dir.c_str(), 0711), 0);
  ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
  // 0: connected, sent, and the connection closed (or reset) with no answer.
  int outcome = AsUser(kOtherUser, [&] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
    const char line[] = "536 4 0\n";
    if (write(fd, line, sizeof line - 1) != sizeof line - 1) return 4;
    char answer[32];
    return read(fd, answer, sizeof answer) > 0 ? 1 : 0;  // a reset is no answer either
  });
  ASSERT_EQ(chmod(world.eventsDir.c_str(), 0700), 0);
  EXPECT_EQ(outcome, 0) << "1: answered, 3: no connection, 4: not sent";
  Message m;
  EXPECT_FALSE(ReadMessage(c, &m, kQuietMs)) << "taken: " << m.raw;

  EXPECT_EQ(SendToWindowOf(client, kPowerBroadcast, kApmSuspend), 0);
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.raw, "APM SUSPEND\r\n\r\n");
}

}  // namespace
}  // namespace scenario

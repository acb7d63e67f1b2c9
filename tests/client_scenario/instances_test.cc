// One client per server address: a newer client replaces the running one, letter
// case of the host makes a different address, and the quit option stops it; help,
// version and unknown options answer without touching the running client.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

// True once a newer client holds the reply event of an instance exchange (its
// name is the instance event's with the first byte one higher), that is once it
// is about to ask the running one.
bool WaitForReplyEvent(const World& world, uint32_t timeoutMs) {
  const uint64_t deadline = plat::GetTickCount() + timeoutMs;
  do {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(world.eventsDir, error)) {
      if (entry.path().filename().string().rfind("1QXPLEXE", 0) == 0) return true;
    }
    plat::Sleep(10);
  } while (plat::GetTickCount() < deadline);
  return false;
}

class AutomaticStart : public ClientScenario {
 protected:
  void SetUp() override {
    ClientScenario::SetUp();
    UseTwoPrinters();
    UseSettings({Number("UIEnabled", 0)});
  }

  // With alerts off, an automatic start loads no alert UI, unless it replaced a
  // running client: then it offers the start-up question. Connects the newer
  // client, expects its question and ends it.
  void ConnectSecondAndExpectTheQuestion(pt::Child* second) {
    Connection c2;
    Connect(&c2);
    ASSERT_TRUE(SendBytes(c2, "SYSTRAY_TEXT\r\nHoverText=Printers\r\n\r\n"));
    EXPECT_EQ(WaitForLogLines(world, "plStartupDialog ", 1, kWaitMs).size(), 1u)
        << pt::ReadWholeFile(world.recordLog) << Output(second);
    ASSERT_TRUE(SendBytes(c2, "QUIT\r\n"));
    CloseConnection(&c2);
    EXPECT_EQ(WaitExit(second), 0) << Output(second);
  }
};

TEST_F(AutomaticStart, AClientThatReplacedARunningOneAsksTheStartupQuestionWithAlertsOff) {
  auto* first = Start({"/auto", Address(server.port)});
  Connection c1;
  Connect(&c1);
  auto* second = Start({"/auto", Address(server.port)});
  EXPECT_TRUE(WaitPeerClosed(c1, kWaitMs)) << "the first client kept its connection";
  CloseConnection(&c1);
  EXPECT_EQ(WaitExit(first), 0) << Output(first);
  ConnectSecondAndExpectTheQuestion(second);
}

// The running client is stopped before the newer one asks it, and goes on only
// once the newer one waits for its answer: the newer one still learns that it
// replaced it, and connects only after it gave way.
TEST_F(AutomaticStart, ANewerClientWaitsForTheRunningOnesLateAnswer) {
  auto* first = Start({"/auto", Address(server.port)});
  Connection c1;
  Connect(&c1);
  // Stopped while it holds the events directory's lock, the first client would
  // keep the newer one from even asking: stop it outside the lock.
  int dirFd = open(world.eventsDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  ASSERT_EQ(flock(dirFd, LOCK_EX), 0);
  pt::PauseChild(first, true);
  close(dirFd);
  auto* second = Start({"/auto", Address(server.port)});
  const bool asked = WaitForReplyEvent(world, kWaitMs);
  // The newer client asked and the stopped one cannot have answered yet.
  EXPECT_FALSE(ConnectionPending(server, 0)) << "connected before the running client answered";
  pt::PauseChild(first, false);
  ASSERT_TRUE(asked) << Output(second);
  EXPECT_TRUE(WaitPeerClosed(c1, kWaitMs)) << "the first client kept its connection";
  CloseConnection(&c1);
  EXPECT_EQ(WaitExit(first), 0) << Output(first);
  ConnectSecondAndExpectTheQuestion(second);
}

TEST_F(ClientScenario, ASecondClientForTheSameServerReplacesTheFirst) {
  UseTwoPrinters();
  auto* first = Start();
  Connection c1;
  Connect(&c1);

  auto* second = Start();
  EXPECT_TRUE(WaitPeerClosed(c1, kWaitMs)) << "the first client kept its connection";
  CloseConnection(&c1);
  EXPECT_EQ(WaitExit(first), 0) << Output(first);

  Connection c2;
  Connect(&c2);
  EXPECT_FALSE(plat::testing::WaitChild(second, 0));
  ASSERT_TRUE(SendBytes(c2, "QUIT\r\n"));
  CloseConnection(&c2);
  EXPECT_EQ(WaitExit(second), 0) << Output(second);
}

// The first client is in the middle of a message that never ends; it still answers
// the newer one at once and gives way.
TEST_F(ClientScenario, ANewerClientReplacesOneHeldByAStalledServer) {
  UseTwoPrinters();
  auto* first = Start();
  Connection c1;
  Connect(&c1);
  // Once the alert UI is initialised, the client has read the bytes after the tray
  // texts too, and waits for the rest of that VERSION line.
  ASSERT_TRUE(SendBytes(c1, "SYSTRAY_TEXT\r\n\r\nVERSION 1"));
  ASSERT_EQ(WaitForLogLines(world, "plInit ", 1, kWaitMs).size(), 1u);

  uint64_t startedAt = plat::GetTickCount();
  auto* second = Start();
  EXPECT_TRUE(WaitPeerClosed(c1, kWaitMs)) << "the first client kept its connection";
  CloseConnection(&c1);
  Connection c2;
  Connect(&c2);
  // Answered, not given up after the 5-second wait for a reply.
  EXPECT_LT(plat::GetTickCount() - startedAt, 4500u);
  // Stopped inside a message: giving way is an orderly end all the same.
  EXPECT_EQ(WaitExit(first), 0) << Output(first);
  ASSERT_TRUE(SendBytes(c2, "QUIT\r\n"));
  CloseConnection(&c2);
  EXPECT_EQ(WaitExit(second), 0) << Output(second);
}

TEST_F(ClientScenario, HostsThatDifferInLetterCaseAreDifferentServers) {
  std::string port = std::to_string(server.port);
  auto* lower = Start({"localhost:" + port});
  Connection c1;
  Connect(&c1);

  // Nobody holds the second one's instance event: it connects without asking.
  auto* upper = Start({"LOCALHOST:" + port});
  Connection c2;
  Connect(&c2);
  EXPECT_FALSE(plat::testing::WaitChild(lower, 0)) << Output(lower);
  EXPECT_FALSE(plat::testing::WaitChild(upper, 0)) << Output(upper);
  Message m;
  EXPECT_FALSE(ReadMessage(c1, &m, 200));
  EXPECT_FALSE(c1.peerClosed);

  ASSERT_TRUE(SendBytes(c1, "QUIT\r\n"));
  ASSERT_TRUE(SendBytes(c2, "QUIT\r\n"));
  CloseConnection(&c1);
  CloseConnection(&c2);
  CloseConnection(&c2);
  EXPECT_EQ(WaitExit(lower), 0) << Output(lower);
  EXPECT_EQ(WaitExit(upper), 0) << Output(upper);
}

TEST_F(ClientScenario, TheQuitOptionStopsTheRunningClientAndEndsWithZero) {
  auto* running = Start();
  Connection c;
  Connect(&c);

  uint64_t startedAt = plat::GetTickCount();
  auto quit = RunClient(world, {Address(server.port), "q"}, kWaitMs);
  EXPECT_TRUE(quit.ended);
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  // Answered at once, not after the 5-second wait for a reply.
  EXPECT_LT(plat::GetTickCount() - startedAt, 4000u);
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(running), 0) << Output(running);
  EXPECT_FALSE(ConnectionPending(server, 0)) << "the quitting client connected";
}

// With no client for the server, nobody holds its instance event and nobody
// would answer: there is no 5-second wait for a reply.
TEST_F(ClientScenario, TheQuitOptionWithNoClientRunningEndsAtOnceWithZero) {
  uint64_t startedAt = plat::GetTickCount();
  auto quit = RunClient(world, {Address(server.port), "q"}, kWaitMs);
  uint64_t took = plat::GetTickCount() - startedAt;
  EXPECT_TRUE(quit.ended);
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  EXPECT_LT(took, 4000u);
  EXPECT_FALSE(ConnectionPending(server, 0));
}

// A client that was killed left its instance event's file behind, but holds
// it no more: the next one connects at once all the same.
TEST_F(ClientScenario, AClientStartsAtOnceWhenNoneRunsNotEvenAfterOneWasKilled) {
  UseTwoPrinters();
  for (bool killFirst : {true, false}) {
    SCOPED_TRACE(killFirst ? "after a killed client" : "the first client");
    uint64_t startedAt = plat::GetTickCount();
    auto* client = Start();
    Connection c;
    Connect(&c);
    EXPECT_LT(plat::GetTickCount() - startedAt, 4000u);
    if (killFirst) {
      plat::testing::KillChild(client);
      EXPECT_NE(WaitExit(client), 0);
      CloseConnection(&c);
    } else {
      ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
      EXPECT_TRUE(WaitPeerClosed(c, kWaitMs));
      CloseConnection(&c);
      EXPECT_EQ(WaitExit(client), 0) << Output(client);
    }
  }
}

// Before the fix "--help" was a host, port 0, so the settings' server: the same
// one the running client serves, which then gave way. Now nothing of the
// single-instance exchange runs: the running client keeps its connection.
TEST_F(ClientScenario, HelpVersionAndUnknownOptionsAnswerAndLeaveTheRunningClientAlone) {
  auto* running = Start();
  Connection c;
  Connect(&c);
  const std::string usage = "Usage: Pelorin [/auto] [HOST[:PORT] | HOST PORT] [q]\n";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out, errStart;  // out whole unless it is the usage's start
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"/auto", "--help"}, 0, usage, ""},
      {{"--version"}, 0, "Pelorin " PELORIN_VERSION "\n", ""},
      {{"-V"}, 0, "Pelorin " PELORIN_VERSION "\n", ""},
      {{Address(server.port), "-V"}, 0, "Pelorin " PELORIN_VERSION "\n", ""},
      {{"--verbose"}, 2, "", "Pelorin: unknown option --verbose\n" + usage},
      {{Address(server.port), "-q"}, 2, "", "Pelorin: unknown option -q\n" + usage},
  };
  for (const Case& k : cases) {
    auto run = RunClient(world, k.args, kWaitMs);
    ASSERT_TRUE(run.ended) << k.args[0];
    EXPECT_EQ(run.exitCode, k.exitCode) << k.args[0] << ": " << run.err;
    if (k.out == usage) {
      EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
      EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, k.out) << k.args[0];
    }
    if (k.errStart.empty()) {
      EXPECT_EQ(run.err, "") << k.args[0];
    } else {
      EXPECT_EQ(run.err.rfind(k.errStart, 0), 0u) << run.err;
    }
  }
  EXPECT_FALSE(WaitPeerClosed(c, 0)) << "the running client gave way";
  EXPECT_FALSE(ConnectionPending(server, 0)) << "an answering client connected";
  // Still serving: it takes the server's QUIT.
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  EXPECT_EQ(WaitExit(running), 0) << Output(running);
  CloseConnection(&c);
}

}  // namespace
}  // namespace scenario

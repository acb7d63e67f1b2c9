// One client per server address: a newer client replaces the running one, letter
// case of the host makes a different address, and the quit option stops it.
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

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

}  // namespace
}  // namespace scenario

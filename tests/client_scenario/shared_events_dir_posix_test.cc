// Clients sharing one events directory: each has its own hidden window and its
// own power notices, the class's common socket passes on when its holder ends,
// and a removed directory is made again for the single-instance exchange.
#include <filesystem>

#include "platform/testing/window_message.h"
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

constexpr uint32_t kPowerBroadcast = 0x218;
constexpr uintptr_t kApmSuspend = 4;
constexpr uint32_t kQuietMs = 300;  // long enough for a wrongly sent notice to arrive

class SharedEventsDir : public WindowScenario {
 protected:
  void SetUp() override {
    WindowScenario::SetUp();
    ASSERT_TRUE(StartListener(&server2));
  }
  void TearDown() override {
    StopListener(&server2);
    WindowScenario::TearDown();
  }
  Listener server2;
};

void ExpectSuspend(Connection& c) {
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.raw, "APM SUSPEND\r\n\r\n");
}

// Removes the events directory while a client may be making its files there
// again: a removal that meets a file made meanwhile is tried again, a bounded
// number of times.
void RemoveEventsDir(const std::string& dir) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (!error) return;
  }
  FAIL() << "the events directory could not be removed";
}

void ExpectNothing(Connection& c) {
  Message m;
  EXPECT_FALSE(ReadMessage(c, &m, kQuietMs)) << m.raw;
}

TEST_F(SharedEventsDir, TwoClientsOfTwoServersEachHaveTheirWindowAndTheirNotices) {
  UseSystemBus(true);
  pt::Child* clients[2] = {Start({Address(server.port)}), Start({Address(server2.port)})};
  Connection c[2];
  Connect(&c[0]);
  ASSERT_TRUE(AcceptWithin(server2, &c[1], kWaitMs));
  Opening opening;
  ASSERT_TRUE(ReadOpening(c[1], &opening));
  for (pt::Child* client : clients)
    ASSERT_TRUE(WaitForOwnWindow(client)) << Output(client);

  // A message to one client's window reaches its server only.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(SendToWindowOf(clients[i], kPowerBroadcast, kApmSuspend), 0);
    ExpectSuspend(c[i]);
    ExpectNothing(c[1 - i]);
  }
  // logind's suspend reaches both, each holding a lock of its own.
  EXPECT_EQ(pt::WaitInhibitCalls(bus, 2, kWaitMs).size(), 2u) << pt::StandInLog(bus);
  ASSERT_TRUE(pt::EmitPrepareForSleep(bus, true, kWaitMs));
  ExpectSuspend(c[0]);
  ExpectSuspend(c[1]);

  // The common socket reaches one of them; when that one ends, the other takes it.
  intptr_t result = -1;
  ASSERT_TRUE(
      pt::SendWindowMessage(kWindowClass, kPowerBroadcast, kApmSuspend, 0, &result, kWaitMs));
  Message m;
  int holder = ReadMessage(c[0], &m, kQuietMs) ? 0 : 1;
  if (holder == 1) ExpectSuspend(c[1]);
  const uint16_t ports[2] = {server.port, server2.port};
  auto quit = RunClient(world, {Address(ports[holder]), "q"}, kWaitMs);
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  EXPECT_TRUE(WaitPeerClosed(c[holder], kWaitMs));
  CloseConnection(&c[holder]);
  EXPECT_EQ(WaitExit(clients[holder]), 0) << Output(clients[holder]);
  ASSERT_TRUE(pt::WaitForWindow(kWindowClass, kWaitMs));
  ASSERT_TRUE(
      pt::SendWindowMessage(kWindowClass, kPowerBroadcast, kApmSuspend, 0, &result, kWaitMs));
  ExpectSuspend(c[1 - holder]);
  for (pt::Child* client : clients)
    EXPECT_EQ(pt::ChildErrors(client).find("Could not register class"), std::string::npos);
}

// The directory goes while a client runs: it is made again, with the client's
// window, so that a newer client still replaces it and the quit option stops that one.
TEST_F(SharedEventsDir, ARemovedEventsDirectoryIsMadeAgainForTheInstanceExchange) {
  auto* first = Start();
  Connection c1;
  Connect(&c1);
  ASSERT_TRUE(WaitForOwnWindow(first)) << Output(first);
  RemoveEventsDir(world.eventsDir);
  ASSERT_TRUE(pt::WaitForWindow(kWindowClass, kWaitMs)) << "the window did not come back";
  EXPECT_EQ(SendToWindowOf(first, kPowerBroadcast, kApmSuspend), 0);
  ExpectSuspend(c1);

  auto* second = Start();
  EXPECT_TRUE(WaitPeerClosed(c1, kWaitMs)) << "the first client kept its connection";
  CloseConnection(&c1);
  EXPECT_EQ(WaitExit(first), 0) << Output(first);
  Connection c2;
  Connect(&c2);

  // Once the running client has made the directory again (its window answers
  // there), the quit option finds it.
  RemoveEventsDir(world.eventsDir);
  ASSERT_TRUE(pt::WaitForWindow(kWindowClass, kWaitMs)) << "the window did not come back";
  EXPECT_EQ(SendToWindowOf(second, kPowerBroadcast, kApmSuspend), 0);
  ExpectSuspend(c2);
  uint64_t startedAt = plat::GetTickCount();
  auto quit = RunClient(world, {Address(server.port), "q"}, kWaitMs);
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  EXPECT_LT(plat::GetTickCount() - startedAt, 4000u) << "no answer: the quit client waited";
  EXPECT_TRUE(WaitPeerClosed(c2, kWaitMs));
  CloseConnection(&c2);
  EXPECT_EQ(WaitExit(second), 0) << Output(second);
}

}  // namespace
}  // namespace scenario

// logind's notices on a private system bus reach the server as APM messages, and
// the client's delay lock gives it the 6 seconds it holds a query.
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

using LogindNotices = WindowScenario;

// The lock taken at start, as the client takes each one.
void ExpectClientLock(const std::vector<pt::InhibitCall>& calls, size_t count) {
  ASSERT_EQ(calls.size(), count);
  for (const pt::InhibitCall& call : calls) {
    EXPECT_EQ(call.what, "sleep:shutdown");
    EXPECT_EQ(call.who, "Pelorin");
    EXPECT_EQ(call.why, "Scan-to clean on system shutdown");
    EXPECT_EQ(call.mode, "delay");
  }
}

// The server hears of a coming suspend or shutdown at once; the lock goes when
// the client's hold of the query (holdMs) ends.
void ExpectToldAndHeld(pt::SystemBus* bus, Connection& c, bool sleep, int lock, uint32_t holdMs) {
  uint64_t sentAt = plat::GetTickCount();
  ASSERT_TRUE(sleep ? pt::EmitPrepareForSleep(bus, true, kWaitMs)
                    : pt::EmitPrepareForShutdown(bus, true, kWaitMs));
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, 4000));
  EXPECT_EQ(m.raw, "APM SUSPEND\r\n\r\n");
  EXPECT_LT(plat::GetTickCount() - sentAt, 4000u);
  ASSERT_TRUE(pt::WaitLockReleased(bus, lock, holdMs + 6000)) << pt::StandInLog(bus);
  uint64_t held = plat::GetTickCount() - sentAt;
  EXPECT_GE(held, holdMs - holdMs / 10);
  EXPECT_LE(held, holdMs + 6000);
}

// With the hold the tests set; the end of the session below waits out the real one.
TEST_F(LogindNotices, ASuspendIsToldAndHeldAndTheResumeTakesTheLockAgain) {
  UseSystemBus(true);
  auto* client = Start();
  Connection c;
  Connect(&c);
  ExpectClientLock(pt::WaitInhibitCalls(bus, 1, kWaitMs), 1);

  ExpectToldAndHeld(bus, c, true, 1, kShortHoldMs);
  ASSERT_TRUE(pt::EmitPrepareForSleep(bus, false, kWaitMs));
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.raw, "APM RESUME\r\n\r\n");
  ExpectClientLock(pt::WaitInhibitCalls(bus, 2, kWaitMs), 2);
  EXPECT_EQ(OtherThanConnectionLines(pt::ChildErrors(client)), "");
}

TEST_F(LogindNotices, TheEndOfTheSessionIsToldAndHeldSixSeconds) {
  UseDefault("QueryHoldMs");
  UseSystemBus(true);
  Start();
  Connection c;
  Connect(&c);
  ExpectClientLock(pt::WaitInhibitCalls(bus, 1, kWaitMs), 1);

  ExpectToldAndHeld(bus, c, false, 1, 6000);
  // A cancelled shutdown is the cancelled end of the session: the lock is taken
  // again, and the server hears a suspend as for WM_ENDSESSION on Windows.
  ASSERT_TRUE(pt::EmitPrepareForShutdown(bus, false, kWaitMs));
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.raw, "APM SUSPEND\r\n\r\n");
  ExpectClientLock(pt::WaitInhibitCalls(bus, 2, kWaitMs), 2);
}

// logind comes after the client (a session started before it): the client takes
// the lock as it appears, and a suspend reaches the server.
TEST_F(LogindNotices, ALogindThatStartsAfterTheClientIsHeard) {
  UseSystemBus(false);
  auto* client = Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(WaitForOwnWindow(client)) << Output(client);
  std::string failure;
  ASSERT_TRUE(pt::StartLogindStandIn(bus, &failure)) << failure;
  ExpectClientLock(pt::WaitInhibitCalls(bus, 1, kWaitMs), 1);
  ASSERT_TRUE(pt::EmitPrepareForSleep(bus, true, kWaitMs));
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.raw, "APM SUSPEND\r\n\r\n");
  EXPECT_EQ(OtherThanConnectionLines(pt::ChildErrors(client)), "");
}

// A bus without logind: the window still answers on its socket, and the client
// says nothing about the missing logind.
TEST_F(LogindNotices, WithoutLogindOnTheBusTheWindowWorksAndNothingIsSaid) {
  UseSystemBus(false);
  auto* client = Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(WaitForOwnWindow(client)) << Output(client);
  EXPECT_EQ(SendToWindowOf(client, 0x218, 4), 0);  // PBT_APMSUSPEND
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.raw, "APM SUSPEND\r\n\r\n");
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  EXPECT_EQ(OtherThanConnectionLines(pt::ChildErrors(client)), "");
}

}  // namespace
}  // namespace scenario

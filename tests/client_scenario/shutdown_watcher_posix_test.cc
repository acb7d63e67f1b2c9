// Power and logon messages sent to the client's hidden window become APM messages
// on the connection.
#include <future>

#include "platform/testing/window_message.h"
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

constexpr uint32_t kPowerBroadcast = 0x218;
constexpr uint32_t kQueryEndSession = 0x11;
const char* const kClass = "SystemCleanup";

using ShutdownWatcher = WindowScenario;

struct PowerCase {
  uintptr_t wParam;
  intptr_t result;
  const char* sent;
};

TEST_F(ShutdownWatcher, PowerBroadcastsSendApmMessages) {
  Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(plat::testing::WaitForWindow(kClass, kWaitMs)) << "no hidden window";

  const PowerCase cases[] = {
      {4, 0, "APM SUSPEND"},  // PBT_APMSUSPEND
      {7, 0, "APM RESUME"},   // PBT_APMRESUMESUSPEND
      {2, 0, "APM RESUME"},   // PBT_APMQUERYSUSPENDFAILED
  };
  for (const PowerCase& pc : cases) {
    SCOPED_TRACE(pc.wParam);
    intptr_t result = -1;
    ASSERT_TRUE(
        plat::testing::SendWindowMessage(kClass, kPowerBroadcast, pc.wParam, 0, &result, kWaitMs));
    EXPECT_EQ(result, pc.result);
    Message m;
    ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
    EXPECT_EQ(m.raw, std::string(pc.sent) + "\r\n\r\n");
  }
}

TEST_F(ShutdownWatcher, AQueryEndSessionIsAnsweredAfterSixSeconds) {
  UseDefault("QueryHoldMs");
  Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(plat::testing::WaitForWindow(kClass, kWaitMs)) << "no hidden window";

  uint64_t sentAt = plat::GetTickCount();
  auto answer = std::async(std::launch::async, [] {
    intptr_t result = -1;
    bool ok = plat::testing::SendWindowMessage(kClass, kQueryEndSession, 0, 0, &result, 12000);
    return ok ? result : intptr_t{-1};
  });
  // The server hears of it first, long before the answer.
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, 4000));
  EXPECT_EQ(m.raw, "APM SUSPEND\r\n\r\n");
  EXPECT_LT(plat::GetTickCount() - sentAt, 4000u);
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  EXPECT_EQ(answer.get(), 1);
  uint64_t took = plat::GetTickCount() - sentAt;
  EXPECT_GE(took, 5500u);
  EXPECT_LE(took, 12000u);
}

}  // namespace
}  // namespace scenario

/*
 * Calls the shutdown watcher's window procedure directly, one message for each case, and checks
 * its answer, which of the two events it set and whether it held the call. The fixture lends the
 * procedure fresh events and a short hold time, so a signal from one case cannot be seen by the
 * next.
 */
#include "client/app/shutdown_watcher.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

// The two time checks leave a gap between them: a held call must take at least 180 ms, and one
// that is not held less than 100 ms.
constexpr uint32_t kTestHoldMs = 200;

struct WindowMessageCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only characters
  // GoogleTest accepts there.
  const char* name;
  uint32_t message;
  uintptr_t wParam;
  intptr_t result;
  bool suspend;
  bool resume;
  bool held;
};

class ShutdownWatcherProcedure : public ::testing::TestWithParam<WindowMessageCase> {
 protected:
  void SetUp() override {
    suspend_.reset(plat::NewEvent(nullptr, false));
    resume_.reset(plat::NewEvent(nullptr, false));
    UseShutdownWatcherEventsForTesting(suspend_.get(), resume_.get(), kTestHoldMs);
  }
  // Runs before the event members are destroyed, so the watcher is not left with handles to closed
  // events.
  void TearDown() override { UseShutdownWatcherEventsForTesting(nullptr, nullptr, kQueryHoldMs); }
  plat::ScopedEvent suspend_;
  plat::ScopedEvent resume_;
};

TEST_P(ShutdownWatcherProcedure, SetsItsEventAndAnswers) {
  const WindowMessageCase& c = GetParam();
  uint64_t start = plat::GetTickCount();
  intptr_t result = ShutdownWatcherWndProc(nullptr, c.message, c.wParam, 0);
  uint64_t took = plat::GetTickCount() - start;
  EXPECT_EQ(result, c.result);
  // A timeout of zero only polls, so an event that was not set reads as false without delaying the
  // test.
  EXPECT_EQ(plat::WaitForSingleObject(suspend_.get(), 0) == plat::kWaitObject0, c.suspend);
  EXPECT_EQ(plat::WaitForSingleObject(resume_.get(), 0) == plat::kWaitObject0, c.resume);
  if (c.held) {
    // The tick count may be coarser than the hold itself, so a full hold can read a little short.
    EXPECT_GE(took, kTestHoldMs - 20);
  } else {
    EXPECT_LT(took, kTestHoldMs / 2);
  }
}

// EndSession expects the suspend event for wParam 1 and 0 alike, and no hold. Suspend and the
// three cases that set the resume event answer 0 at once. The last four power cases share one
// outcome: answer 1, suspend event set, call held.
INSTANTIATE_TEST_SUITE_P(
    Table, ShutdownWatcherProcedure,
    ::testing::Values(
        WindowMessageCase{"QueryEndSession", plat::kWmQueryEndSession, 0, 1, true, false, true},
        WindowMessageCase{"EndSession", plat::kWmEndSession, 1, 1, true, false, false},
        WindowMessageCase{"CancelledEndSession", plat::kWmEndSession, 0, 1, true, false, false},
        WindowMessageCase{"UserChanged", plat::kWmUserChanged, 0, 1, false, false, false},
        WindowMessageCase{"Suspend", plat::kWmPowerBroadcast, plat::kPbtApmSuspend, 0, true, false,
                          false},
        WindowMessageCase{"QuerySuspendFailed", plat::kWmPowerBroadcast,
                          plat::kPbtApmQuerySuspendFailed, 0, false, true, false},
        WindowMessageCase{"ResumeCritical", plat::kWmPowerBroadcast, plat::kPbtApmResumeCritical, 0,
                          false, true, false},
        WindowMessageCase{"ResumeSuspend", plat::kWmPowerBroadcast, plat::kPbtApmResumeSuspend, 0,
                          false, true, false},
        WindowMessageCase{"QuerySuspend", plat::kWmPowerBroadcast, plat::kPbtApmQuerySuspend, 1,
                          true, false, true},
        WindowMessageCase{"Standby", plat::kWmPowerBroadcast, plat::kPbtApmStandby, 1, true, false,
                          true},
        WindowMessageCase{"ResumeAutomatic", plat::kWmPowerBroadcast, plat::kPbtApmResumeAutomatic,
                          1, true, false, true},
        WindowMessageCase{"PowerStatusChange", plat::kWmPowerBroadcast,
                          plat::kPbtApmPowerStatusChange, 1, true, false, true}),
    [](const ::testing::TestParamInfo<WindowMessageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pelorin

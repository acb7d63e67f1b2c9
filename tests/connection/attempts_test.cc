// One attempt after another: the watchers' set-up codes, which end an attempt
// with the code as it is, and the back-off between failed attempts.
#include <algorithm>

#include "client/app/client_main.h"
#include "client/app/connection.h"
#include "client/app/printer_reports.h"
#include "client/app/shutdown_watcher.h"
#include "client/app/wait_set.h"
#include "client/base/result_codes.h"
#include "tests/connection/driver_fixture.h"

namespace pelorin::testing {
namespace {

struct SetUpFault {
  const char* name;
  int (*setUp)();
  int failEventAt;  // the n-th event the set-up makes fails; 0 none
  bool failThread;
  int code;
  unsigned threadSlot;  // stays empty
};

int PrinterPass() {
  return ReportPrinters(net::kInvalidSocket);
}
int QueuePass() {
  return ReportQueues(net::kInvalidSocket, nullptr);
}
int ShutdownWatcher() {
  return EnsureShutdownWatcher(nullptr);
}

const SetUpFault kSetUpFaults[] = {
    {"PrinterListEvent", PrinterPass, 1, false, kErrNoPrinterListEvent, kSlotPollThread},
    {"PollStopEvent", PrinterPass, 2, false, kErrNoPollThread, kSlotPollThread},
    {"PollThread", PrinterPass, 0, true, kErrNoPollThread, kSlotPollThread},
    {"QueueChangeEvent", QueuePass, 1, false, kErrNoQueueChangeEvent, kSlotQueueWatcherThread},
    {"WatchAddedEvent", QueuePass, 2, false, kErrNoQueueWatcher, kSlotQueueWatcherThread},
    {"WatcherStopEvent", QueuePass, 3, false, kErrNoQueueWatcher, kSlotQueueWatcherThread},
    {"QueueWatcherThread", QueuePass, 0, true, kErrNoQueueWatcher, kSlotQueueWatcherThread},
    {"SuspendEvent", ShutdownWatcher, 1, false, kErrNoPowerEvents, kSlotShutdownWatcherThread},
    {"ResumeEvent", ShutdownWatcher, 2, false, kErrNoPowerEvents, kSlotShutdownWatcherThread},
    {"ShutdownWatcherThread", ShutdownWatcher, 0, true, kErrNoShutdownWatcher,
     kSlotShutdownWatcherThread},
};

void PrintTo(const SetUpFault& fault, std::ostream* out) {
  *out << fault.name;
}

class WatcherSetUp : public DriverTest, public ::testing::WithParamInterface<SetUpFault> {};

TEST_P(WatcherSetUp, FailsWithItsCode) {
  const SetUpFault& fault = GetParam();
  Seen().failEventAt = fault.failEventAt;
  calls_.newEvent = CountedEvent;
  if (fault.failThread) calls_.startThread = NoThread;
  Inject();
  EXPECT_EQ(fault.setUp(), fault.code);
  // The fault was reached, and nothing was started.
  EXPECT_GE(Seen().eventsMade, fault.failEventAt);
  EXPECT_EQ(Seen().threadsStarted, fault.failThread ? 1 : 0);
  EXPECT_EQ(TheWaitSet().threads[fault.threadSlot], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Watchers, WatcherSetUp, ::testing::ValuesIn(kSetUpFaults));

// A set-up code ends the attempt as it is, after the opening lines were sent.
TEST_F(DriverTest, ASetUpCodeIsTheAttemptsResult) {
  SetSetting("UIModuleName", std::string("pelorin-no-such-module.dll"));
  calls_.startThread = NoThread;
  Inject();
  EXPECT_EQ(RunConnection("127.0.0.1", port_, nullptr), kErrNoPollThread);
}

// Between failed attempts the wait grows by the settings' steps up to MaxTime,
// each drawn between half and all of its step; the stop request ends the last
// wait, and the exit code is the last attempt's.
TEST_F(DriverTest, TheBackOffGrowsBetweenFailedAttempts) {
  SetSetting("TriesPerTime", 2u);
  SetSetting("MaxTime", 100u);
  SetSetting("UIModuleName", std::string("pelorin-no-such-module.dll"));
  Seen().stopAfterWaits = 9;
  calls_.newEvent = UnnamedEventOnly;
  calls_.startThread = NoThread;
  calls_.connect = ConnectFails;
  calls_.waitForMultipleObjects = RecordWait;
  Inject();
  // Stopped while it waits: an orderly end, though every attempt failed.
  EXPECT_EQ(ClientMain(nullptr, "127.0.0.1 5226"), kResultOk);
  const std::vector<uint32_t> steps{15000, 16000,  30000,  31000, 60000,
                                    61000, 100000, 100000, 100000};
  ASSERT_EQ(Seen().waitTimeouts.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_GE(Seen().waitTimeouts[i], steps[i] / 2) << i;
    EXPECT_LE(Seen().waitTimeouts[i], steps[i]) << i;
  }
}

// Clients that failed together come back over the second half of their step:
// the draws stay within it and spread over it.
TEST(RetrySpread, DrawsBetweenHalfAndAllOfTheDelay) {
  for (uint32_t delay : {0u, 1u, 15000u, 3600000u}) {
    uint32_t low = delay, high = 0;
    for (int i = 0; i < 2000; ++i) {
      uint32_t wait = SpreadRetryMs(delay);
      low = std::min(low, wait);
      high = std::max(high, wait);
    }
    EXPECT_GE(low, delay - delay / 2) << delay;
    EXPECT_LE(high, delay) << delay;
    if (delay >= 15000) {
      EXPECT_GT(high - low, delay / 2 * 9 / 10) << delay;
    }
  }
}

}  // namespace
}  // namespace pelorin::testing

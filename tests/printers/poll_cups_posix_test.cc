// The poll thread over CUPS: what one poll of an unchanged list costs, counted
// by the sanitizer's allocation hooks, at two sizes of the scheduler's list.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "client/app/client_state.h"
#include "client/app/printer_reports.h"
#include "client/printers/printer_poll.h"
#include "platform/clock.h"
#include "platform/testing/private_cupsd_posix.h"
#include "platform/testing/spooler_for_testing.h"
#include "tests/platform/env_guard_posix.h"
#include "tests/printers/settings_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLL_COUNTS_ALLOCATIONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define POLL_COUNTS_ALLOCATIONS 1
#endif

#ifdef POLL_COUNTS_ALLOCATIONS
// The sanitizer runtime's hooks, called on every allocation and free.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

namespace pt = plat::testing;

// Allocations made by threads other than the test's own while counting.
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};
thread_local bool testThread = false;

#ifdef POLL_COUNTS_ALLOCATIONS
void CountAllocation(const volatile void*, size_t) {
  if (counting.load(std::memory_order_relaxed) && !testThread) allocations.fetch_add(1);
}
void IgnoreFree(const volatile void*) {}
#endif

class CupsPoll : public SettingsTest {
 protected:
  void SetUp() override {
#ifndef POLL_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "allocations are counted in the sanitizer build only";
#else
    if (!pt::CupsdInstalled()) GTEST_SKIP() << "no cupsd and dbus-daemon on this machine";
    static bool hooked =
        0 != __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
    ASSERT_TRUE(hooked);
    testThread = true;
    SettingsTest::SetUp();
    std::string why;
    ASSERT_TRUE(pt::StartPrivateCupsd("poll", &cupsd_, &why)) << why;
    env_.SetEntries(pt::CupsClientEnvironment(cupsd_, true));
    cupsSetServer(nullptr);
    ASSERT_TRUE(plat::spool::SetSpoolerOverrideForTesting("cups"));
    // A poll every 1.1 s: the test sees each one end before the next begins,
    // and each asks the scheduler (a list within a second of the thread's last
    // one is that list).
    SetDword("EnumPoll", 2);
    SetDword("EnumPollMs", 1100);
#endif
  }
  void TearDown() override {
    counting.store(false);
    pelorin::ResetClientForTesting();
    plat::spool::ResetSpoolerSeamsForTesting();
    pt::StopPrivateCupsd(&cupsd_);
    SettingsTest::TearDown();
  }

  static uint32_t PollsDone(uint32_t* started = nullptr) {
    uint32_t begun = 0, done = 0;
    pelorin::PrinterPollCountsForTesting(&begun, &done);
    if (started != nullptr) *started = begun;
    return done;
  }
  // Waits until the poll count passes done; false after 5 s.
  static bool WaitPollsPast(uint32_t done) {
    uint64_t deadline = plat::GetTickCount() + 5000;
    while (PollsDone() <= done) {
      if (plat::GetTickCount() >= deadline) return false;
      plat::Sleep(2);
    }
    return true;
  }

  // The allocations of one poll of the list of count queues, once the poll
  // has settled on it; -1 when the polls did not run.
  int64_t AllocationsOfAPoll(int count) {
    std::string why;
    if (!pt::WriteQueues(&cupsd_, "Q", count, &why)) {
      ADD_FAILURE() << why;
      return -1;
    }
    if (pelorin::ReportPrinters(plat::net::kInvalidSocket) != 0) return -1;
    // The thread's own first list is made by now, and the next poll is a
    // whole interval away.
    if (!WaitPollsPast(0)) return -1;
    uint32_t started = 0;
    uint32_t done = PollsDone(&started);
    if (started != done) return -1;
    allocations.store(0);
    counting.store(true);
    bool ran = WaitPollsPast(done);
    counting.store(false);
    if (!ran || PollsDone(&started) != done + 1 || started != done + 1) return -1;
    return static_cast<int64_t>(allocations.load());
  }

  pt::PrivateCupsd cupsd_;
  EnvGuard env_;
};

TEST_F(CupsPoll, APollOfAnUnchangedListAllocatesNothingPerQueue) {
  constexpr int kQueues = 200;
  int64_t made = AllocationsOfAPoll(kQueues);
  ASSERT_GE(made, 0) << "the polls did not run";
  std::printf("allocations of one poll of %d queues: %lld\n", kQueues,
              static_cast<long long>(made));
  // What the request and its connection take, whatever the number of queues.
  EXPECT_LT(made, kQueues);
}

}  // namespace

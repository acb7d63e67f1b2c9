#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace {

using plat::kWaitObject0;
using plat::kWaitTimeout;

struct Gate {
  plat::Event go;    // the thread waits for it
  plat::Event done;  // the thread sets it last
  int seen;          // written by the thread
};

uint32_t GatedThread(void* argument) {
  auto* gate = static_cast<Gate*>(argument);
  if (plat::WaitForSingleObject(gate->go, 5000) != kWaitObject0) return 99;
  gate->seen = 1;
  if (gate->done != nullptr) plat::SetEvent(gate->done);
  return 7;
}

TEST(Thread, HandleIsSignalledOnceEndedAndStaysSo) {
  Gate gate{plat::NewEvent(nullptr, false), nullptr, 0};
  plat::Thread thread = plat::StartThread(GatedThread, &gate);
  ASSERT_NE(thread, nullptr);
  uint32_t code = 0;
  ASSERT_TRUE(plat::ThreadExitCode(thread, &code));
  EXPECT_EQ(code, plat::kStillActive);
  EXPECT_EQ(plat::WaitForSingleObject(thread, 50), kWaitTimeout);

  plat::SetEvent(gate.go);
  ASSERT_EQ(plat::WaitForSingleObject(thread, 5000), kWaitObject0);
  EXPECT_EQ(gate.seen, 1);
  EXPECT_EQ(plat::WaitForSingleObject(thread, 0), kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(thread, 0), kWaitObject0);
  ASSERT_TRUE(plat::ThreadExitCode(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(plat::CloseHandle(thread));
  plat::CloseHandle(gate.go);
}

TEST(Thread, ClosingTheHandleOfARunningThreadDetachesIt) {
  Gate gate{plat::NewEvent(nullptr, false), plat::NewEvent(nullptr, false), 0};
  plat::Thread thread = plat::StartThread(GatedThread, &gate);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(plat::CloseHandle(thread));
  plat::SetEvent(gate.go);
  EXPECT_EQ(plat::WaitForSingleObject(gate.done, 5000), kWaitObject0);
  EXPECT_EQ(gate.seen, 1);
  // Setting done is the thread's last touch of the gate: its events can go.
  plat::CloseHandle(gate.go);
  plat::CloseHandle(gate.done);
}

TEST(Thread, ExitCodeOfNoThreadFails) {
  uint32_t code = 0;
  EXPECT_FALSE(plat::ThreadExitCode(nullptr, &code));
}

struct Counter {
  plat::Lock lock;
  long value;
};

constexpr int kIncrements = 20000;

uint32_t CountUnderLock(void* argument) {
  auto* counter = static_cast<Counter*>(argument);
  for (int i = 0; i < kIncrements; ++i) {
    plat::LockGuard hold(counter->lock);
    long seen = counter->value;
    if (i % 64 == 0) plat::Sleep(0);  // give another thread the chance to step in
    counter->value = seen + 1;
    // Unlocked early, the guard does not release the lock again when it goes.
    if (i % 2 == 0) hold.Unlock();
  }
  return 0;
}

TEST(Lock, ExcludesOtherThreads) {
  Counter counter{};
  constexpr int kThreads = 4;
  plat::Thread threads[kThreads];
  for (auto& t : threads) {
    t = plat::StartThread(CountUnderLock, &counter);
    ASSERT_NE(t, nullptr);
  }
  for (auto t : threads) {
    EXPECT_EQ(plat::WaitForSingleObject(t, 30000), kWaitObject0);
    plat::CloseHandle(t);
  }
  EXPECT_EQ(counter.value, long{kThreads} * kIncrements);
}

}  // namespace

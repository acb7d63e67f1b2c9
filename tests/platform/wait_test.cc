#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "tests/platform/test_names.h"
#include "platform/wait.h"

namespace {

TEST(Wait, LowestSetIndexWinsAndOnlyItIsTaken) {
  plat::Event events[3];
  for (auto& e : events)
    e = plat::NewEvent(nullptr, false);
  ASSERT_TRUE(plat::SetEvent(events[2]));
  ASSERT_TRUE(plat::SetEvent(events[1]));
  plat::Waitable waits[] = {events[0], events[1], events[2]};
  EXPECT_EQ(plat::WaitForMultipleObjects(3, waits, 0), plat::kWaitObject0 + 1);
  EXPECT_EQ(plat::WaitForMultipleObjects(3, waits, 0), plat::kWaitObject0 + 2);
  EXPECT_EQ(plat::WaitForMultipleObjects(3, waits, 0), plat::kWaitTimeout);
  for (auto e : events)
    plat::CloseHandle(e);
}

TEST(Wait, TwoSetsBeforeATakeAreOne) {
  plat::Event e = plat::NewEvent(nullptr, false);
  plat::SetEvent(e);
  plat::SetEvent(e);
  EXPECT_EQ(plat::WaitForSingleObject(e, 0), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(e, 0), plat::kWaitTimeout);
  plat::CloseHandle(e);
}

TEST(Wait, InitiallySetAndReset) {
  plat::Event e = plat::NewEvent(nullptr, true);
  EXPECT_TRUE(plat::ResetEvent(e));
  EXPECT_EQ(plat::WaitForSingleObject(e, 0), plat::kWaitTimeout);
  plat::CloseHandle(e);
  e = plat::NewEvent(nullptr, true);
  EXPECT_EQ(plat::WaitForSingleObject(e, 0), plat::kWaitObject0);
  plat::CloseHandle(e);
}

TEST(Wait, TimeoutWaitsAboutThatLong) {
  plat::Event e = plat::NewEvent(nullptr, false);
  uint64_t start = plat::GetTickCount();
  EXPECT_EQ(plat::WaitForSingleObject(e, 100), plat::kWaitTimeout);
  EXPECT_GE(plat::GetTickCount() - start, 90u);
  plat::CloseHandle(e);
}

TEST(Wait, ManyKindsInOneWaitLowestSignalledIndexWins) {
  std::string name = testnames::Unique("mixed");
  plat::Event named = plat::NewEvent(name.c_str(), false);
  plat::Event unnamed = plat::NewEvent(nullptr, false);
  plat::Thread thread = plat::StartThread([](void*) -> uint32_t { return 0; }, nullptr);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(plat::WaitForSingleObject(thread, 5000), plat::kWaitObject0);
  plat::Waitable handles[] = {unnamed, named, thread};

  plat::SetEvent(named);
  plat::SetEvent(unnamed);
  EXPECT_EQ(plat::WaitForMultipleObjects(3, handles, 0), plat::kWaitObject0 + 0);
  EXPECT_EQ(plat::WaitForMultipleObjects(3, handles, 0), plat::kWaitObject0 + 1);
  // The ended thread is not taken: it wins every wait from now on.
  EXPECT_EQ(plat::WaitForMultipleObjects(3, handles, 0), plat::kWaitObject0 + 2);
  EXPECT_EQ(plat::WaitForMultipleObjects(3, handles, 0), plat::kWaitObject0 + 2);
  EXPECT_EQ(plat::WaitForMultipleObjects(2, handles, 50), plat::kWaitTimeout);
  plat::CloseHandle(unnamed);
  plat::CloseHandle(named);
  plat::CloseHandle(thread);
}

// The setter sets once the waiter says it is about to wait: waking the setter
// takes longer than the waiter's few steps into its wait, and a set that still
// comes first ends the wait all the same.
TEST(Wait, ASetLaterInTheWaitEndsIt) {
  struct Setter {
    plat::Event waiting, event;
  } setter = {plat::NewEvent(nullptr, false), plat::NewEvent(nullptr, false)};
  plat::Event events[] = {plat::NewEvent(nullptr, false), setter.event};
  plat::Waitable handles[] = {events[0], events[1]};
  plat::Thread thread = plat::StartThread(
      [](void* argument) -> uint32_t {
        auto* s = static_cast<Setter*>(argument);
        if (plat::WaitForSingleObject(s->waiting, 5000) != plat::kWaitObject0) return 2;
        return plat::SetEvent(s->event) ? 0 : 1;
      },
      &setter);
  ASSERT_NE(thread, nullptr);
  plat::SetEvent(setter.waiting);
  EXPECT_EQ(plat::WaitForMultipleObjects(2, handles, 5000), plat::kWaitObject0 + 1);
  EXPECT_EQ(plat::WaitForSingleObject(thread, 5000), plat::kWaitObject0);
  uint32_t code = 99;
  EXPECT_TRUE(plat::ThreadExitCode(thread, &code));
  EXPECT_EQ(code, 0u);
  plat::CloseHandle(thread);
  plat::CloseHandle(setter.waiting);
  for (plat::Event e : events)
    plat::CloseHandle(e);
}

TEST(Wait, NoHandlesOrABadHandleFails) {
  plat::Waitable bad[] = {plat::kInvalidHandle<plat::Event>};
  EXPECT_EQ(plat::WaitForMultipleObjects(0, bad, 0), plat::kWaitFailed);
  plat::Waitable none[] = {nullptr};
  EXPECT_EQ(plat::WaitForMultipleObjects(1, none, 0), plat::kWaitFailed);
}

// Two waiters on one auto-reset event, one set: exactly one of them wakes; the
// other finds it taken and waits on, until a second set. Once with one shared
// handle, once with a handle each of the same named event.
TEST(Wait, OneSetWakesExactlyOneOfTwoWaiters) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    std::string name = testnames::Unique("two-waiters");
    const char* eventName = named ? name.c_str() : nullptr;
    plat::Event first = plat::NewEvent(eventName, false);
    plat::Event second = named ? plat::NewEvent(eventName, false) : first;
    ASSERT_NE(second, nullptr);
    // Each waiter says when it is about to wait.
    struct Waiter {
      plat::Event event, ready;
    } waiters[] = {{first, plat::NewEvent(nullptr, false)},
                   {second, plat::NewEvent(nullptr, false)}};
    auto waiter = [](void* argument) -> uint32_t {
      auto* w = static_cast<Waiter*>(argument);
      plat::SetEvent(w->ready);
      return plat::WaitForSingleObject(w->event, 10000);
    };
    plat::Thread threads[] = {plat::StartThread(waiter, &waiters[0]),
                              plat::StartThread(waiter, &waiters[1])};
    ASSERT_NE(threads[0], nullptr);
    ASSERT_NE(threads[1], nullptr);
    for (const Waiter& w : waiters)
      ASSERT_EQ(plat::WaitForSingleObject(w.ready, 5000), plat::kWaitObject0);

    plat::SetEvent(first);
    plat::Waitable waitables[] = {threads[0], threads[1]};
    uint32_t woken = plat::WaitForMultipleObjects(2, waitables, 5000);
    ASSERT_LT(woken, 2u);
    plat::Thread other = threads[1 - woken];
    EXPECT_EQ(plat::WaitForSingleObject(other, 200), plat::kWaitTimeout) << "the other waits on";
    plat::SetEvent(first);
    ASSERT_EQ(plat::WaitForSingleObject(other, 5000), plat::kWaitObject0);
    for (plat::Thread thread : threads) {
      uint32_t code = 0;
      ASSERT_TRUE(plat::ThreadExitCode(thread, &code));
      EXPECT_EQ(code, plat::kWaitObject0);
      plat::CloseHandle(thread);
    }
    for (const Waiter& w : waiters)
      plat::CloseHandle(w.ready);
    if (named) plat::CloseHandle(second);
    plat::CloseHandle(first);
  }
}

}  // namespace

// The wait set's slots and EnsureEvent.
#include <gtest/gtest.h>

#include "client/app/wait_set.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace {

// Checks that EnsureEvent makes a slot's event once and that a reset empties the slots. The wait
// set is one object shared by the whole process, so a test resets it before use and again when
// done. SlotHandle gives the waitable for event slots and thread slots alike, and an empty one
// after a reset.
TEST(WaitSet, EnsureEventCreatesOnceAndKeepsIt) {
  pelorin::ResetWaitSetForTesting();
  plat::Event event = pelorin::EnsureEvent(pelorin::kSlotSocketEvent);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(pelorin::EnsureEvent(pelorin::kSlotSocketEvent), event);
  EXPECT_EQ(pelorin::TheWaitSet().events[0].get(), event);
  EXPECT_EQ(pelorin::SlotHandle(pelorin::kSlotSocketEvent), plat::Waitable(event));
  // Auto-reset and not set at first.
  EXPECT_EQ(plat::WaitForSingleObject(event, 0), plat::kWaitTimeout);
  // One SetEvent lets one wait through; the second wait times out because the first has already
  // reset the event.
  plat::SetEvent(event);
  EXPECT_EQ(plat::WaitForSingleObject(event, 0), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(event, 0), plat::kWaitTimeout);
  EXPECT_EQ(pelorin::EnsureEvent(pelorin::kWaitSlotCount), nullptr);
  pelorin::ResetWaitSetForTesting();
  for (unsigned slot = 0; slot < pelorin::kWaitSlotCount; ++slot)
    EXPECT_FALSE(pelorin::SlotHandle(slot)) << slot;
}

uint32_t ReturnSeven(void*) {
  return 7;
}

// A thread slot borrows: the reset forgets the thread, its owner still holds it.
TEST(WaitSet, ThreadSlotsBorrowTheirThreads) {
  pelorin::ResetWaitSetForTesting();
  plat::ScopedThread thread(plat::StartThread(ReturnSeven, nullptr));
  ASSERT_TRUE(thread);
  pelorin::TheWaitSet().threads[pelorin::kSlotPollThread] = thread.get();
  EXPECT_EQ(pelorin::SlotHandle(pelorin::kSlotPollThread), plat::Waitable(thread.get()));
  // Waiting for the thread to end first makes the exit code read below final, not that of a
  // running thread.
  ASSERT_EQ(plat::WaitForSingleObject(pelorin::SlotHandle(pelorin::kSlotPollThread), 5000),
            plat::kWaitObject0);
  pelorin::ResetWaitSetForTesting();
  EXPECT_FALSE(pelorin::SlotHandle(pelorin::kSlotPollThread));
  uint32_t code = 0;
  EXPECT_TRUE(plat::ThreadExitCode(thread.get(), &code));
  EXPECT_EQ(code, 7u);
}

}  // namespace

// The wait set's slots and EnsureEvent.
#include <gtest/gtest.h>

#include "client/app/wait_set.h"
#include "platform/event.h"

namespace {

TEST(WaitSet, EnsureEventCreatesOnceAndKeepsIt) {
  pelorin::ResetWaitSet();
  plat::Handle event = pelorin::EnsureEvent(pelorin::kSlotSocketEvent);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(pelorin::EnsureEvent(pelorin::kSlotSocketEvent), event);
  EXPECT_EQ(pelorin::TheWaitSet().slots[0], event);
  // Auto-reset and not set at first.
  EXPECT_EQ(plat::WaitForSingleObject(event, 0), plat::kWaitTimeout);
  plat::SetEvent(event);
  EXPECT_EQ(plat::WaitForSingleObject(event, 0), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(event, 0), plat::kWaitTimeout);
  EXPECT_EQ(pelorin::EnsureEvent(pelorin::kWaitSlotCount), nullptr);
  pelorin::ResetWaitSet();
  for (plat::Handle slot : pelorin::TheWaitSet().slots)
    EXPECT_EQ(slot, nullptr);
}

}  // namespace

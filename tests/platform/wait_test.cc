#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/event.h"

namespace {

TEST(Wait, LowestSetIndexWinsAndOnlyItIsTaken) {
  plat::Handle events[3];
  for (auto& e : events)
    e = plat::NewEvent(nullptr, false);
  ASSERT_TRUE(plat::SetEvent(events[2]));
  ASSERT_TRUE(plat::SetEvent(events[1]));
  EXPECT_EQ(plat::WaitForMultipleObjects(3, events, 0), plat::kWaitObject0 + 1);
  EXPECT_EQ(plat::WaitForMultipleObjects(3, events, 0), plat::kWaitObject0 + 2);
  EXPECT_EQ(plat::WaitForMultipleObjects(3, events, 0), plat::kWaitTimeout);
  for (auto e : events)
    plat::CloseHandle(e);
}

TEST(Wait, TwoSetsBeforeATakeAreOne) {
  plat::Handle e = plat::NewEvent(nullptr, false);
  plat::SetEvent(e);
  plat::SetEvent(e);
  EXPECT_EQ(plat::WaitForSingleObject(e, 0), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(e, 0), plat::kWaitTimeout);
  plat::CloseHandle(e);
}

TEST(Wait, InitiallySetAndReset) {
  plat::Handle e = plat::NewEvent(nullptr, true);
  EXPECT_TRUE(plat::ResetEvent(e));
  EXPECT_EQ(plat::WaitForSingleObject(e, 0), plat::kWaitTimeout);
  plat::CloseHandle(e);
  e = plat::NewEvent(nullptr, true);
  EXPECT_EQ(plat::WaitForSingleObject(e, 0), plat::kWaitObject0);
  plat::CloseHandle(e);
}

TEST(Wait, TimeoutWaitsAboutThatLong) {
  plat::Handle e = plat::NewEvent(nullptr, false);
  uint64_t start = plat::GetTickCount();
  EXPECT_EQ(plat::WaitForSingleObject(e, 100), plat::kWaitTimeout);
  EXPECT_GE(plat::GetTickCount() - start, 90u);
  plat::CloseHandle(e);
}

}  // namespace

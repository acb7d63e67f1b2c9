// Waits on lists longer than one system wait takes: the lowest ready index at or
// above the first one asked for, across the handles the list waits on itself
// and those its helpers wait on (on Windows), for events, threads and late sets.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "platform/wait_list.h"

namespace {

constexpr int64_t kTimeout = -1;
constexpr int64_t kFailed = -2;

// A list of count unnamed auto-reset events, none set.
class EventList {
 public:
  explicit EventList(uint32_t count) : list_(plat::NewWaitList()) {
    for (uint32_t i = 0; i < count; ++i) {
      events_.emplace_back(plat::NewEvent(nullptr, false));
      ok_ = ok_ && events_.back() && plat::AddToWaitList(list_.get(), events_.back().get());
    }
  }
  bool ok() const { return ok_ && list_; }
  plat::WaitList list() const { return list_.get(); }
  plat::Event operator[](uint32_t i) const { return events_[i].get(); }
  // Closes the list, leaving the events.
  void CloseList() { list_.reset(); }

 private:
  std::vector<plat::ScopedEvent> events_;
  plat::ScopedWaitList list_;
  bool ok_ = true;
};

// The index reported, or -1 for a time-out and -2 for a failure.
int64_t Wait(plat::WaitList list, uint32_t first, uint32_t timeoutMs = 0) {
  uint32_t index = 0;
  uint32_t result = plat::WaitForList(list, first, timeoutMs, &index);
  if (result == plat::kWaitObject0) return index;
  return result == plat::kWaitTimeout ? kTimeout : kFailed;
}

// Index 258 is the one whose plain wait result would read as a time-out.
TEST(WaitList, LowestSetIndexAtOrAboveTheFirstWinsOverTwoHundredEvents) {
  EventList events(300);
  ASSERT_TRUE(events.ok());
  EXPECT_EQ(plat::WaitListCount(events.list()), 300u);
  EXPECT_EQ(Wait(events.list(), 0), kTimeout);
  for (uint32_t i : {299u, 258u, 140u, 70u, 62u, 63u, 5u})
    ASSERT_TRUE(plat::SetEvent(events[i]));
  EXPECT_EQ(Wait(events.list(), 100), 140);
  for (uint32_t expected : {5u, 62u, 63u, 70u, 258u, 299u})
    EXPECT_EQ(Wait(events.list(), 0), expected);
  EXPECT_EQ(Wait(events.list(), 0), kTimeout);
  EXPECT_EQ(Wait(events.list(), 300), kFailed);
}

// Each set is reported once; what no wait reported is set again when the list
// closes, so nothing is lost to the list.
TEST(WaitList, EventsTheListDidNotReportStaySetForOthers) {
  EventList events(300);
  ASSERT_TRUE(events.ok());
  for (uint32_t i : {10u, 120u, 299u})
    plat::SetEvent(events[i]);
  EXPECT_EQ(Wait(events.list(), 0), 10);
  EXPECT_EQ(Wait(events.list(), 0), 120);
  events.CloseList();
  EXPECT_EQ(plat::WaitForSingleObject(events[299], 0), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(events[120], 0), plat::kWaitTimeout);
  EXPECT_EQ(plat::WaitForSingleObject(events[10], 0), plat::kWaitTimeout);
}

// A thread sets the last of a thousand events once the waiter is about to wait;
// an ended thread's handle far down the list stays signalled for every wait.
TEST(WaitList, ASetLaterInTheWaitEndsItOverAThousandEvents) {
  constexpr uint32_t kCount = 1000;
  EventList events(kCount);
  ASSERT_TRUE(events.ok());
  struct Setter {
    plat::Event waiting, target;
  } setter = {plat::NewEvent(nullptr, false), events[kCount - 1]};
  plat::ScopedEvent waitingOwner(setter.waiting);
  plat::ScopedThread thread(plat::StartThread(
      [](void* argument) -> uint32_t {
        auto* s = static_cast<Setter*>(argument);
        if (plat::WaitForSingleObject(s->waiting, 5000) != plat::kWaitObject0) return 2;
        return plat::SetEvent(s->target) ? 0 : 1;
      },
      &setter));
  ASSERT_TRUE(thread);
  plat::SetEvent(setter.waiting);
  EXPECT_EQ(Wait(events.list(), 0, 5000), kCount - 1);
  ASSERT_EQ(plat::WaitForSingleObject(thread.get(), 5000), plat::kWaitObject0);

  ASSERT_TRUE(plat::AddToWaitList(events.list(), thread.get()));
  EXPECT_EQ(Wait(events.list(), 0, 5000), kCount);
  EXPECT_EQ(Wait(events.list(), 500), kCount);
  plat::SetEvent(events[700]);
  EXPECT_EQ(Wait(events.list(), 500), 700);
  EXPECT_EQ(Wait(events.list(), 701), kCount);
}

TEST(WaitList, NothingSetWaitsOutItsTime) {
  EventList events(1000);
  ASSERT_TRUE(events.ok());
  uint64_t start = plat::GetTickCount();
  EXPECT_EQ(Wait(events.list(), 0, 100), kTimeout);
  EXPECT_GE(plat::GetTickCount() - start, 90u);
  plat::SetEvent(events[3]);
  EXPECT_EQ(Wait(events.list(), 4, 50), kTimeout);
  EXPECT_EQ(Wait(events.list(), 0, 0), 3);
}

}  // namespace

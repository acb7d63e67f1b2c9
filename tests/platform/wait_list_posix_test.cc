// POSIX-only cases of wait lists: change notices are members of a readiness
// group, found by their objects, so a list may hold each of them more than once
// and still report the lowest set index at or above the first one asked for.
#include <gtest/gtest.h>

#include <vector>

#include "platform/event.h"
#include "platform/internal/change_notice_posix.h"
#include "platform/wait.h"
#include "platform/wait_list.h"

namespace {

namespace notice = plat::spool::posix;

constexpr int64_t kTimeout = -1;
constexpr int64_t kFailed = -2;

// Notices with no source: only the test signals them.
class Notices {
 public:
  explicit Notices(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      notices_.push_back(notice::NewChangeNotice(0xFF, "").release());
  }
  ~Notices() {
    for (notice::ChangeNotice* n : notices_)
      notice::CloseChangeNotice(notice::NoticeHandle(n));
  }
  plat::ChangeNotification operator[](uint32_t i) const {
    return notice::NoticeHandle(notices_[i]);
  }
  void Signal(uint32_t i) const { notice::SignalChangeNotice(notices_[i]); }

 private:
  std::vector<notice::ChangeNotice*> notices_;
};

int64_t Wait(plat::WaitList list, uint32_t first) {
  uint32_t index = 0;
  uint32_t result = plat::WaitForList(list, first, 0, &index);
  if (result == plat::kWaitObject0) return index;
  return result == plat::kWaitTimeout ? kTimeout : kFailed;
}

// Each of 3000 notices twice: the index of the members grows many times over,
// and a notice stays signalled through waits, so every first gives the lowest
// set index at or above it, in the first copy or the second.
TEST(WaitListPosix, ManyMembersEachTwiceGiveTheLowestSetIndexAtOrAboveTheFirst) {
  constexpr uint32_t kCount = 3000;
  Notices notices(kCount);
  plat::ScopedWaitList list(plat::NewWaitList());
  ASSERT_TRUE(list);
  for (uint32_t copy = 0; copy < 2; ++copy) {
    for (uint32_t i = 0; i < kCount; ++i)
      ASSERT_TRUE(plat::AddToWaitList(list.get(), notices[i]));
  }
  ASSERT_EQ(plat::WaitListCount(list.get()), 2 * kCount);
  EXPECT_EQ(Wait(list.get(), 0), kTimeout);
  for (uint32_t i : {2999u, 7u, 1500u})
    notices.Signal(i);
  struct Case {
    uint32_t first;
    int64_t index;
  } cases[] = {{0, 7},       {7, 7},       {8, 1500},    {1501, 2999},   {3000, 3007},
               {3008, 4500}, {4501, 5999}, {5999, 5999}, {6000, kFailed}};
  for (const Case& c : cases)
    EXPECT_EQ(Wait(list.get(), c.first), c.index) << "first " << c.first;

  uint32_t bits = 0;
  ASSERT_TRUE(notice::RearmChangeNotice(notices[7], &bits));
  EXPECT_EQ(Wait(list.get(), 0), 1500);
  EXPECT_EQ(Wait(list.get(), 4501), 5999);
  ASSERT_TRUE(notice::RearmChangeNotice(notices[1500], &bits));
  ASSERT_TRUE(notice::RearmChangeNotice(notices[2999], &bits));
  EXPECT_EQ(Wait(list.get(), 0), kTimeout);
}

// One notice at several indices among events: an event set below one of its
// indices is taken first, and each of its indices is reported in turn.
TEST(WaitListPosix, AMemberListedSeveralTimesAmongEventsIsReportedAtEachIndex) {
  Notices notices(1);
  std::vector<plat::ScopedEvent> events;
  plat::ScopedWaitList list(plat::NewWaitList());
  ASSERT_TRUE(list);
  // Index: 0 event, 1 notice, 2 event, 3 notice, 4 event, 5 notice.
  for (uint32_t i = 0; i < 6; ++i) {
    if (i % 2 == 0) {
      events.emplace_back(plat::NewEvent(nullptr, false));
      ASSERT_TRUE(plat::AddToWaitList(list.get(), events.back().get()));
    } else {
      ASSERT_TRUE(plat::AddToWaitList(list.get(), notices[0]));
    }
  }
  // A handle the list cannot wait on leaves it as it was.
  EXPECT_FALSE(plat::AddToWaitList(list.get(), plat::kInvalidHandle<plat::Event>));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);
  ASSERT_EQ(plat::WaitListCount(list.get()), 6u);

  notices.Signal(0);
  ASSERT_TRUE(plat::SetEvent(events[1].get()));
  EXPECT_EQ(Wait(list.get(), 0), 1);
  EXPECT_EQ(Wait(list.get(), 2), 2);
  EXPECT_EQ(Wait(list.get(), 2), 3);
  EXPECT_EQ(Wait(list.get(), 4), 5);
  EXPECT_EQ(Wait(list.get(), 5), 5);
}

}  // namespace

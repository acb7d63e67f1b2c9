// The handle kinds stay apart, the waits take every waitable kind, and an owner
// closes what it owns exactly once.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include "platform/dynlib.h"
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "platform/window.h"
#include "tests/platform/test_names.h"

namespace {

template <class H>
concept ClosesAsHandle = requires(H handle) {
  plat::CloseHandle(handle);
};
template <class H>
concept SetsAsEvent = requires(H handle) {
  plat::SetEvent(handle);
};

// One kind never passes for another, and only the kinds CloseHandle releases
// reach it.
static_assert(!std::is_convertible_v<plat::Event, plat::Thread>);
static_assert(!std::is_convertible_v<plat::Thread, plat::Event>);
static_assert(!std::is_convertible_v<plat::reg::Key, plat::Event>);
static_assert(!std::is_convertible_v<plat::Module, plat::Window>);
static_assert(!std::is_convertible_v<plat::Waitable, plat::Event>);
static_assert(ClosesAsHandle<plat::Event> && ClosesAsHandle<plat::Thread>);
static_assert(!ClosesAsHandle<plat::reg::Key>);
static_assert(!ClosesAsHandle<plat::Module>);
static_assert(!ClosesAsHandle<plat::Window>);
static_assert(!ClosesAsHandle<plat::spool::PrinterHandle>);
static_assert(!ClosesAsHandle<plat::ChangeNotification>);
static_assert(!ClosesAsHandle<plat::Waitable>);
static_assert(!SetsAsEvent<plat::Thread>);
static_assert(!SetsAsEvent<plat::ChangeNotification>);
// The waitable kinds, and only they, convert to Waitable.
static_assert(std::is_convertible_v<plat::Event, plat::Waitable>);
static_assert(std::is_convertible_v<plat::Thread, plat::Waitable>);
static_assert(std::is_convertible_v<plat::Process, plat::Waitable>);
static_assert(std::is_convertible_v<plat::ChangeNotification, plat::Waitable>);
static_assert(std::is_convertible_v<plat::ModuleWaitable, plat::Waitable>);
static_assert(!std::is_convertible_v<plat::reg::Key, plat::Waitable>);
static_assert(!std::is_convertible_v<plat::spool::PrinterHandle, plat::Waitable>);
static_assert(!std::is_convertible_v<plat::Window, plat::Waitable>);
// Owners move and never copy.
static_assert(!std::is_copy_constructible_v<plat::ScopedEvent>);
static_assert(std::is_nothrow_move_constructible_v<plat::ScopedEvent>);

// Set, then take it: true when it was set.
bool Taken(plat::Event event) {
  return plat::WaitForSingleObject(event, 0) == plat::kWaitObject0;
}

TEST(Owned, MoveHandsOverAndResetClosesTheOldHandle) {
  plat::ScopedEvent first(plat::NewEvent(nullptr, false));
  ASSERT_TRUE(first);
  plat::Event event = first.get();
  plat::ScopedEvent second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), event);
  // Still open: the move closed nothing.
  EXPECT_TRUE(plat::SetEvent(event));
  EXPECT_TRUE(Taken(event));

  plat::Event released = second.release();
  EXPECT_FALSE(second);
  EXPECT_EQ(released, event);
  second.reset(released);
  second.reset(second.get());  // the same handle again stays open
  EXPECT_TRUE(plat::SetEvent(second.get()));
  EXPECT_TRUE(Taken(second.get()));

  plat::ScopedEvent other(plat::NewEvent(nullptr, false));
  ASSERT_TRUE(other);
  second = std::move(other);
  EXPECT_FALSE(other);
  EXPECT_NE(second.get(), event);
  EXPECT_TRUE(plat::SetEvent(second.get()));
}

// A closed named event is gone with its last holder: what the owner held is
// released once the owner goes.
TEST(Owned, TheLastOwnerOfANamedEventTakesItsStateAlong) {
  const std::string unique = testnames::Unique("owned");
  const char* name = unique.c_str();
  {
    plat::ScopedEvent holder(plat::NewEvent(name, false));
    ASSERT_TRUE(holder);
    plat::SetEvent(holder.get());
    plat::ScopedEvent again(plat::NewEvent(name, false));
    ASSERT_TRUE(again);
    EXPECT_TRUE(Taken(again.get()));
    plat::SetEvent(holder.get());
  }
  plat::ScopedEvent fresh(plat::NewEvent(name, false));
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(Taken(fresh.get()));
}

TEST(Owned, InvalidValuesOwnNothing) {
  plat::Owned<plat::ChangeNotification> none(plat::kInvalidHandle<plat::ChangeNotification>);
  EXPECT_FALSE(none);
  EXPECT_FALSE(plat::ScopedEvent());
}

}  // namespace

/*
 * Exercises events through their public calls: NewEvent makes or joins one, SetEvent and
 * ResetEvent change it, and a wait takes it. Named events are opened twice in one process, and
 * what is done through one handle is looked for through the other. Whether an open created or
 * joined is read from GetLastError, so that check has to follow its NewEvent before another
 * platform call can change the value. Plain handles are used, so each test closes its own at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/event.h"
#include "platform/thread.h"
#include "tests/platform/test_names.h"
#include "platform/wait.h"

namespace {

using plat::kWaitObject0;
using plat::kWaitTimeout;

// Polls with a zero timeout, so it never blocks. A true answer also empties the event: asking
// twice after one set gives true, then false.
bool Taken(plat::Event event) {
  return plat::WaitForSingleObject(event, 0) == kWaitObject0;
}

TEST(NamedEvent, TwoHandlesOfOneNameAreOneEvent) {
  std::string name = testnames::Unique("one");
  plat::Event a = plat::NewEvent(name.c_str(), false);
  ASSERT_NE(a, nullptr);
  plat::Event b = plat::NewEvent(name.c_str(), false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAlreadyExists);
  // Two different handle values show that the state is shared by name and not because both opens
  // gave back one handle.
  EXPECT_NE(a, b);

  ASSERT_TRUE(plat::SetEvent(a));
  EXPECT_TRUE(Taken(b));
  EXPECT_FALSE(Taken(a)) << "a take empties it for every holder";

  // Two sets are one, through either handle.
  plat::SetEvent(a);
  plat::SetEvent(b);
  // An event holds a flag and not a count: after two sets the first take succeeds and the second
  // finds nothing.
  EXPECT_TRUE(Taken(a));
  EXPECT_FALSE(Taken(b));

  plat::SetEvent(b);
  EXPECT_TRUE(plat::ResetEvent(a));
  EXPECT_FALSE(Taken(b));
  plat::CloseHandle(a);
  plat::CloseHandle(b);
}

TEST(NamedEvent, LetterCaseMakesAnotherEvent) {
  std::string upper = testnames::Unique("Case");
  std::string lower = testnames::Unique("case");
  plat::Event a = plat::NewEvent(upper.c_str(), false);
  plat::Event b = plat::NewEvent(lower.c_str(), false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Success here, where a joined name gives kErrorAlreadyExists, tells that the second call
  // created an event of its own.
  EXPECT_EQ(plat::GetLastError(), plat::kErrorSuccess);
  plat::SetEvent(a);
  EXPECT_FALSE(Taken(b));
  EXPECT_TRUE(Taken(a));
  plat::CloseHandle(a);
  plat::CloseHandle(b);
}

TEST(NamedEvent, SetLastsWhileAnyHolderHasItAndVanishesWithTheLast) {
  std::string name = testnames::Unique("holders");
  plat::Event a = plat::NewEvent(name.c_str(), false);
  plat::Event b = plat::NewEvent(name.c_str(), false);
  plat::SetEvent(a);
  plat::CloseHandle(a);
  EXPECT_TRUE(Taken(b));

  // The event is left set on purpose, so a state that outlived its last holder would show up in
  // the next open.
  plat::SetEvent(b);
  plat::CloseHandle(b);
  plat::Event c = plat::NewEvent(name.c_str(), false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorSuccess) << "the last holder's close ended it";
  EXPECT_FALSE(Taken(c));
  plat::CloseHandle(c);
}

TEST(NamedEvent, InitialStateCountsOnlyForTheCreator) {
  std::string name = testnames::Unique("initial");
  plat::Event a = plat::NewEvent(name.c_str(), true);
  ASSERT_NE(a, nullptr);
  // This take empties the event first; otherwise the check after the second open could not tell an
  // old set from a new one.
  EXPECT_TRUE(Taken(a));
  plat::Event b = plat::NewEvent(name.c_str(), true);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(Taken(a)) << "opening with the initial state set must not set it";
  plat::CloseHandle(a);
  plat::CloseHandle(b);
}

TEST(NamedEvent, OpenSecurityAttributesAreAcceptedAndShared) {
  const plat::SecurityAttributes* attributes = plat::OpenSecurityAttributes();
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(plat::OpenSecurityAttributes(), attributes);
  std::string name = testnames::Unique("open");
  plat::Event a = plat::NewEvent(name.c_str(), false, attributes);
  ASSERT_NE(a, nullptr);
  plat::Event b = plat::NewEvent(name.c_str(), false);
  ASSERT_NE(b, nullptr);
  plat::SetEvent(b);
  EXPECT_TRUE(Taken(a));
  plat::CloseHandle(a);
  plat::CloseHandle(b);
}

TEST(NamedEvent, SetThroughAnotherHandleWakesAWaitingThread) {
  std::string name = testnames::Unique("wake");
  plat::Event waited = plat::NewEvent(name.c_str(), false);
  plat::Event setter = plat::NewEvent(name.c_str(), false);
  plat::Thread thread = plat::StartThread(
      [](void* event) -> uint32_t {
        return plat::WaitForSingleObject(static_cast<plat::Event>(event), 5000);
      },
      waited);
  ASSERT_NE(thread, nullptr);
  // The thread may not be waiting yet. That does no harm, since the set stays until a wait takes
  // it.
  plat::SetEvent(setter);
  // The exit code is read only after the thread has ended, and it carries the result of the wait
  // inside the thread.
  ASSERT_EQ(plat::WaitForSingleObject(thread, 5000), kWaitObject0);
  uint32_t code = 1;
  ASSERT_TRUE(plat::ThreadExitCode(thread, &code));
  EXPECT_EQ(code, kWaitObject0);
  plat::CloseHandle(thread);
  plat::CloseHandle(waited);
  plat::CloseHandle(setter);
}

TEST(Event, AnEmptyNameIsNoName) {
  plat::Event a = plat::NewEvent("", false);
  plat::Event b = plat::NewEvent("", false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  plat::SetEvent(a);
  EXPECT_FALSE(Taken(b));
  EXPECT_TRUE(Taken(a));
  plat::CloseHandle(a);
  plat::CloseHandle(b);
}

// Handing them another kind does not compile (tests/platform/handle_test.cc).
TEST(Event, SetAndResetRefuseNoEvent) {
  EXPECT_FALSE(plat::SetEvent(nullptr));
  EXPECT_FALSE(plat::ResetEvent(nullptr));
}

}  // namespace

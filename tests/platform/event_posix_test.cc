// POSIX-only cases of events and waits, and the events directory every native
// test of this binary uses: a fresh one per process, removed at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/internal/events_dir_posix.h"
#include "platform/testing/events_dir_for_testing.h"
#include "platform/testing/scratch.h"
#include "platform/thread.h"
#include "tests/platform/test_names.h"
#include "platform/wait.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshDirectory() {
  std::random_device device;
  return fs::temp_directory_path() /
         ("pelorin-events-test-" + std::to_string(device()) + std::to_string(device()));
}

class EventsDirEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = FreshDirectory();
    fs::create_directory(root_);
    // Made here: a named event in a directory made just now first waits for
    // holders to come back, as the test of a removed directory shows.
    fs::create_directory(root_ / "events");
    fs::permissions(root_ / "events", fs::perms::owner_all);
    plat::posix::SetEventsDirectoryForTesting((root_ / "events").string());
  }
  void TearDown() override {
    plat::posix::SetEventsDirectoryForTesting("");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

EventsDirEnvironment* const environment = static_cast<EventsDirEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new EventsDirEnvironment));

fs::path EventsDir() {
  return environment->root_ / "events";
}

TEST(WaitPosix, MoreThan64HandlesInOneWait) {
  constexpr uint32_t kCount = 150;
  std::vector<plat::Event> events(kCount);
  std::vector<plat::Waitable> waits;
  for (auto& e : events) {
    e = plat::NewEvent(nullptr, false);
    ASSERT_NE(e, nullptr);
    waits.push_back(e);
  }
  EXPECT_EQ(plat::WaitForMultipleObjects(kCount, waits.data(), 0), plat::kWaitTimeout);
  plat::SetEvent(events[140]);
  plat::SetEvent(events[100]);
  EXPECT_EQ(plat::WaitForMultipleObjects(kCount, waits.data(), 0), plat::kWaitObject0 + 100);
  EXPECT_EQ(plat::WaitForMultipleObjects(kCount, waits.data(), 0), plat::kWaitObject0 + 140);
  for (auto e : events)
    plat::CloseHandle(e);
}

// Every name becomes one FIFO directly inside the directory, as ObjectFileName
// says, and still works as an event between two handles.
TEST(NamedEventPosix, AnyNameIsOneFifoInsideTheDirectory) {
  const fs::path dir = environment->root_ / "names" / "events";
  fs::create_directory(dir.parent_path());
  plat::posix::SetEventsDirectoryForTesting(dir.string());
  const std::string run = testnames::Unique("");
  const std::string longName = run + std::string(300, 'x');
  const std::string names[] = {
      run + "a/b",
      "../" + run + "escape",
      "/" + run + "rooted",
      ".",
      "..",
      longName,
      longName + "y",  // differs only past the cut: the hash keeps them apart
      run + "\xc3\xa4 %2F\\ space",
  };
  std::vector<plat::Event> handles;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    plat::Event a = plat::NewEvent(name.c_str(), false);
    plat::Event b = plat::NewEvent(name.c_str(), false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    plat::SetEvent(a);
    EXPECT_EQ(plat::WaitForSingleObject(b, 0), plat::kWaitObject0);
    handles.push_back(a);
    handles.push_back(b);

    const std::string file = plat::posix::ObjectFileName(name);
    EXPECT_LE(file.size(), 200u);
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(dir / file));
  }
  EXPECT_EQ(plat::posix::ObjectFileName(longName).size(), 200u);
  EXPECT_NE(plat::posix::ObjectFileName(longName), plat::posix::ObjectFileName(longName + "y"));

  // Nothing but the FIFOs, one per name, and nothing beside the directory.
  size_t fifos = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_TRUE(entry.is_fifo()) << entry.path();
    ++fifos;
  }
  EXPECT_EQ(fifos, std::size(names));
  size_t besides = 0;
  for (const auto& entry : fs::directory_iterator(dir.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "events");
    ++besides;
  }
  EXPECT_EQ(besides, 1u);
  for (auto h : handles)
    plat::CloseHandle(h);
  plat::posix::SetEventsDirectoryForTesting(EventsDir().string());
}

TEST(NamedEventPosix, FileNamesFollowTheEncoding) {
  struct Case {
    std::string name;
    std::string file;
  } cases[] = {
      {"Plain-Name_1.x", "Plain-Name_1.x"},
      {"a/b c", "a%2Fb%20c"},
      {"%", "%25"},
      {"\xff", "%FF"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {std::string(300, 'x'), std::string(183, 'x') + "~e78ddf9f1ba85555"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::posix::ObjectFileName(c.name), c.file) << c.name;
  }
}

TEST(NamedEventPosix, DirectoryIsMadeOwnerOnlyAndFifosTooAndASymlinkIsRefused) {
  fs::path made = environment->root_ / "made";
  plat::posix::SetEventsDirectoryForTesting(made.string());
  plat::Event event = plat::NewEvent("owner-only", false);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(made / "owner-only").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  plat::CloseHandle(event);

  fs::path link = environment->root_ / "link";
  fs::create_directory_symlink(made, link);
  plat::posix::SetEventsDirectoryForTesting(link.string());
  EXPECT_EQ(plat::NewEvent("through-link", false), nullptr);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);

  fs::path notDir = environment->root_ / "file";
  { std::ofstream(notDir.string()) << "x"; }
  plat::posix::SetEventsDirectoryForTesting(notDir.string());
  EXPECT_EQ(plat::NewEvent("in-a-file", false), nullptr);

  plat::posix::SetEventsDirectoryForTesting(EventsDir().string());
}

TEST(NamedEventPosix, AFileInTheWayThatIsNoFifoIsRefused) {
  plat::Event probe = plat::NewEvent("probe", false);  // makes the directory
  ASSERT_NE(probe, nullptr);
  plat::CloseHandle(probe);
  { std::ofstream((EventsDir() / "plain-file").string()) << "x"; }
  EXPECT_EQ(plat::NewEvent("plain-file", false), nullptr);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
  fs::remove(EventsDir() / "plain-file");
  fs::remove(EventsDir() / "probe");
}

// A removed directory comes back with the FIFOs of the events still held: the
// holder makes them again, or joins the one a later opener made first, keeping
// a set it had.
TEST(NamedEventPosix, AHeldEventOutlivesTheRemovalOfItsDirectory) {
  constexpr uint32_t kBoundMs = 5000;
  const fs::path dir = environment->root_ / "removed";
  plat::posix::SetEventsDirectoryForTesting(dir.string());
  const std::string name = testnames::Unique("held");
  const fs::path fifo = dir / plat::posix::ObjectFileName(name);
  plat::Event held = plat::NewEvent(name.c_str(), false);
  ASSERT_NE(held, nullptr);

  fs::remove_all(dir);  // throws if anything came back before the directory went
  uint32_t heldWait = plat::kWaitFailed;
  std::thread waiter([&] { heldWait = plat::WaitForSingleObject(held, kBoundMs); });
  EXPECT_TRUE(plat::testing::WaitForFile(fifo.string(), kBoundMs))
      << "the holder did not make its FIFO again";
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  plat::Event opener = plat::NewEvent(name.c_str(), false);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAlreadyExists);
  plat::SetEvent(opener);
  waiter.join();
  EXPECT_EQ(heldWait, plat::kWaitObject0);
  plat::CloseHandle(opener);

  // Now the other way round: a later opener makes the FIFO before the holder.
  plat::SetEvent(held);
  fs::remove_all(dir);
  plat::Event later = plat::NewEvent(name.c_str(), false);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(plat::WaitForSingleObject(later, kBoundMs), plat::kWaitObject0) << "the set was lost";
  plat::SetEvent(later);
  EXPECT_EQ(plat::WaitForSingleObject(held, kBoundMs), plat::kWaitObject0);

  plat::CloseHandle(held);
  plat::CloseHandle(later);
  plat::posix::SetEventsDirectoryForTesting(EventsDir().string());
}

}  // namespace

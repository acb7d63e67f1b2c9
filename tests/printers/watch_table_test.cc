// The watch table on its own, without a watcher thread or a spooler: lookups by
// exact name through the index as it grows, and registrations without memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/base/allocation.h"
#include "client/base/text_conversion.h"
#include "client/printers/watch_table.h"

namespace {

using pelorin::OwnedWatchEntry;
using pelorin::WatchEntry;
using pelorin::WatchTable;

OwnedWatchEntry Entry(const char16_t* name) {
  return pelorin::NewWatchEntry({name, u"Driver", u"LPT1:", pelorin::kQueueIdle});
}

// Registers the first count names (all by default) in order; the entries as the
// table holds them.
std::vector<WatchEntry*> AddAll(WatchTable& table, const std::vector<pelorin::Utf16Text>& names,
                                size_t count = SIZE_MAX) {
  std::vector<WatchEntry*> added;
  for (size_t i = 0; i < names.size() && i < count; ++i) {
    OwnedWatchEntry entry = Entry(names[i].get());
    added.push_back(entry.get());
    EXPECT_TRUE(pelorin::AddWatchEntry(table, &entry));
    EXPECT_EQ(entry, nullptr);
  }
  return added;
}

std::vector<pelorin::Utf16Text> Numbered(const char* stem, int count) {
  std::vector<pelorin::Utf16Text> names;
  for (int i = 0; i < count; ++i) {
    std::string name = stem;
    name += std::to_string(i);
    names.push_back(pelorin::Utf8ToUtf16(name.c_str()));
  }
  return names;
}

TEST(WatchTable, FindsOnlyTheExactName) {
  WatchTable table;
  EXPECT_EQ(pelorin::FindWatchEntry(table, u"Office"), nullptr);  // no index yet
  std::vector<pelorin::Utf16Text> names;
  for (const char16_t* name :
       {u"Office", u"Office 2", u"", u"Drucker \u00e9\u4e2d", u"Plotter \U0001F5A8"})
    names.push_back(pelorin::CopyText(name));
  std::vector<WatchEntry*> added = AddAll(table, names);
  struct Case {
    const char16_t* name;
    int position;  // -1: not found
  } cases[] = {
      {u"Office", 0},
      {u"Office 2", 1},
      {u"", 2},
      {u"Drucker \u00e9\u4e2d", 3},
      {u"Plotter \U0001F5A8", 4},
      {u"office", -1},
      {u"Offic", -1},
      {u"Office 22", -1},
      {u"Drucker \u00e9", -1},
      {u"Drucker e\u4e2d", -1},
      // The same code point's units apart: the high surrogate alone.
      {u"Plotter \xD83D", -1},
      {nullptr, -1},
  };
  for (const Case& c : cases) {
    WatchEntry* found = pelorin::FindWatchEntry(table, c.name);
    EXPECT_EQ(found, c.position < 0 ? nullptr : added[c.position])
        << (c.name != nullptr ? pelorin::Utf16ToUtf8(c.name).get() : "<null>");
  }
}

// With the first index three quarters full, lookups probe past many entries;
// no cut-short name matches the longer one it meets there.
TEST(WatchTable, NoPrefixMatchesInAFullIndex) {
  WatchTable table;
  std::vector<pelorin::Utf16Text> names = Numbered("Tray ", 24);
  std::vector<WatchEntry*> added = AddAll(table, names);
  ASSERT_EQ(table.indexSlots, 32u);
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t length = 0; length < pelorin::Utf16Length(names[i].get()); ++length) {
      pelorin::Utf16Text prefix = pelorin::CopyText(names[i].get());
      prefix[length] = u'\0';
      WatchEntry* found = pelorin::FindWatchEntry(table, prefix.get());
      // "Tray 1" is cut short from "Tray 12", and a name of its own.
      bool registered = std::any_of(names.begin(), names.end(), [&](const pelorin::Utf16Text& n) {
        return pelorin::Utf16Equal(n.get(), prefix.get());
      });
      EXPECT_EQ(found != nullptr, registered) << i << " " << length;
    }
    EXPECT_EQ(pelorin::FindWatchEntry(table, names[i].get()), added[i]) << i;
  }
}

// Past the first sizes of the entries and of the index, every entry stays where
// it was registered and is found by its name; entries do not move as the table
// grows.
TEST(WatchTable, EntriesStayFoundAndInPlaceAsTheTableGrows) {
  WatchTable table;
  std::vector<pelorin::Utf16Text> names = Numbered("Printer ", 200);
  std::vector<WatchEntry*> added = AddAll(table, names);
  ASSERT_EQ(table.count, 200u);
  EXPECT_GE(table.indexSlots * 3, table.count * 4);
  for (uint32_t k = 0; k < table.count; ++k) {
    EXPECT_EQ(pelorin::WatchEntryAt(table, k), added[k]) << k;
    EXPECT_EQ(pelorin::FindWatchEntry(table, names[k].get()), added[k]) << k;
  }
  EXPECT_EQ(pelorin::WatchEntryAt(table, 200), nullptr);
  EXPECT_EQ(pelorin::FindWatchEntry(table, u"Printer 200"), nullptr);
  pelorin::ClearWatchTable(table);
  EXPECT_EQ(table.count, 0u);
  EXPECT_EQ(pelorin::FindWatchEntry(table, names[0].get()), nullptr);
}

// The 17th entry grows the entries, the 25th the index: without memory for
// that, the table is as it was and the caller keeps the entry, which goes in
// once there is memory again.
TEST(WatchTable, AdditionWithoutMemoryLeavesTheTableAsItWas) {
  for (int grows : {16, 24}) {
    WatchTable table;
    std::vector<pelorin::Utf16Text> names = Numbered("P", grows + 1);
    std::vector<WatchEntry*> added = AddAll(table, names, grows);
    OwnedWatchEntry entry = Entry(names[grows].get());
    ASSERT_NE(entry, nullptr);
    WatchEntry* kept = entry.get();
    pelorin::FailAllocationsForTesting(0, 1);
    bool addedWithoutMemory = pelorin::AddWatchEntry(table, &entry);
    pelorin::ResetAllocationFailuresForTesting();
    EXPECT_FALSE(addedWithoutMemory) << grows;
    EXPECT_EQ(entry.get(), kept) << grows;
    EXPECT_EQ(table.count, static_cast<uint32_t>(grows));
    EXPECT_EQ(pelorin::FindWatchEntry(table, names[grows].get()), nullptr) << grows;
    for (int i = 0; i < grows; ++i)
      EXPECT_EQ(pelorin::FindWatchEntry(table, names[i].get()), added[i]) << grows << " " << i;
    EXPECT_TRUE(pelorin::AddWatchEntry(table, &entry)) << grows;
    EXPECT_EQ(pelorin::FindWatchEntry(table, names[grows].get()), kept) << grows;
  }
}

// An entry made without memory is no entry.
TEST(WatchTable, NoEntryWithoutMemory) {
  pelorin::FailAllocationsForTesting(0, 1);
  OwnedWatchEntry entry = Entry(u"Office");
  pelorin::ResetAllocationFailuresForTesting();
  EXPECT_EQ(entry, nullptr);
}

}  // namespace

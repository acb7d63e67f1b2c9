#include "client/printers/watch_table.h"

#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "client/base/allocation.h"
#include "client/base/text_conversion.h"
#include "platform/fnv1a.h"

namespace pelorin {
namespace {

constexpr uint32_t kFirstCapacity = 16;

// Calls take with the bytes of each unit's UTF-8 in turn until it gives false;
// true when it never did.
template <class Take>
bool EachUnitUtf8(const char16_t* text, Take take) {
  for (; *text != u'\0'; ++text) {
    char bytes[4];
    if (!take(std::string_view(bytes, EncodeUtf8(text, 1, bytes, sizeof bytes)))) return false;
  }
  return true;
}

// Bytes of the client's UTF-8 of the text, without the zero.
size_t Utf8Size(const char16_t* text) {
  size_t bytes = 0;
  EachUnitUtf8(text, [&](std::string_view unit) {
    bytes += unit.size();
    return true;
  });
  return bytes;
}

// The stored name is the UTF-8 of name.
bool SameName(const char* stored, const char16_t* name) {
  bool same = EachUnitUtf8(name, [&](std::string_view bytes) {
    if (std::strncmp(stored, bytes.data(), bytes.size()) != 0) return false;
    stored += bytes.size();
    return true;
  });
  return same && *stored == '\0';
}

// FNV-1a over the name's UTF-8, stored or not.
uint32_t NameHash(const char* stored) {
  return plat::Fnv1a<uint32_t>(stored);
}

uint32_t NameHash(const char16_t* name) {
  uint32_t hash = plat::Fnv1aParameters<uint32_t>::kOffsetBasis;
  EachUnitUtf8(name, [&](std::string_view bytes) {
    hash = plat::Fnv1a<uint32_t>(bytes, hash);
    return true;
  });
  return hash;
}

// The slot of the name in the index: its entry's, or the free one where it goes.
template <class Name>
uint32_t IndexSlot(const WatchTable& table, const Name* name) {
  uint32_t mask = table.indexSlots - 1;
  uint32_t slot = NameHash(name) & mask;
  while (table.index[slot] != 0) {
    const char* stored = WatchEntryNames(*table.entries[table.index[slot] - 1]);
    if constexpr (std::is_same_v<Name, char>) {
      if (std::strcmp(stored, name) == 0) break;
    } else if (SameName(stored, name)) {
      break;
    }
    slot = (slot + 1) & mask;
  }
  return slot;
}

void IndexEntry(WatchTable& table, uint32_t position) {
  table.index[IndexSlot(table, WatchEntryNames(*table.entries[position]))] = position + 1;
}

// Room for one more entry and its index slot, doubling either when it is full.
bool MakeRoom(WatchTable& table) {
  if (table.count == table.capacity) {
    uint32_t capacity = table.capacity == 0 ? kFirstCapacity : table.capacity * 2;
    std::unique_ptr<OwnedWatchEntry[]> grown(NewArray<OwnedWatchEntry>(capacity));
    if (!grown) return false;
    for (uint32_t k = 0; k < table.count; ++k)
      grown[k] = std::move(table.entries[k]);
    table.entries = std::move(grown);
    table.capacity = capacity;
  }
  if ((table.count + 1) * 4 > table.indexSlots * 3) {
    uint32_t slots = table.indexSlots == 0 ? kFirstCapacity * 2 : table.indexSlots * 2;
    std::unique_ptr<uint32_t[]> index(NewZeroedArray<uint32_t>(slots));
    if (!index) return false;
    table.index = std::move(index);
    table.indexSlots = slots;
    for (uint32_t k = 0; k < table.count; ++k)
      IndexEntry(table, k);
  }
  return true;
}

}  // namespace

OwnedWatchEntry NewWatchEntry(const QueueRecord& record) {
  const char16_t* texts[] = {record.printerName, record.driverName, record.portName};
  size_t sizes[3] = {};
  size_t bytes = 0;
  for (int i = 0; i < 3; ++i) {
    if (texts[i] != nullptr) sizes[i] = Utf8Size(texts[i]) + 1;
    bytes += sizes[i];
  }
  if (!AllocationAllowed()) return nullptr;
  OwnedWatchEntry entry = plat::NewWithTexts<WatchEntry>(bytes);
  if (!entry) return nullptr;
  char* at = plat::TextsOf(entry.get());
  for (int i = 0; i < 3; ++i) {
    if (texts[i] == nullptr) continue;
    EncodeUtf8(texts[i], Utf16Length(texts[i]), at, sizes[i]);
    at[sizes[i] - 1] = '\0';
    at += sizes[i];
    entry->namesPresent |= 1u << i;
  }
  return entry;
}

const char* WatchEntryNames(const WatchEntry& entry) {
  return plat::TextsOf(&entry);
}

std::unique_ptr<char16_t[]> WideNames(const WatchEntry& entry) {
  const char* names = WatchEntryNames(entry);
  size_t bytes = 0;
  for (int i = 0; i < 3; ++i) {
    if ((entry.namesPresent >> i & 1) != 0) bytes += std::strlen(names + bytes) + 1;
  }
  // A unit takes one to three bytes, so the units are at most as many.
  std::unique_ptr<char16_t[]> wide(NewZeroedArray<char16_t>(bytes + 1));
  size_t consumed = 0;
  if (wide) DecodeUtf8(names, bytes, wide.get(), bytes, &consumed);
  return wide;
}

QueueRecord RecordFromNames(const WatchEntry& entry, const char16_t* wide) {
  const char16_t* names[3] = {};
  const char16_t* at = wide;
  for (int i = 0; at != nullptr && i < 3; ++i) {
    if ((entry.namesPresent >> i & 1) == 0) continue;
    names[i] = at;
    at += Utf16Length(at) + 1;
  }
  return QueueRecord{names[0], names[1], names[2], entry.state.load()};
}

plat::Waitable ChangeWaitable(const WatchEntry& entry) {
  if (entry.hasEvent()) return entry.printerEvent.get();
  return entry.change.get();
}

bool AddWatchEntry(WatchTable& table, OwnedWatchEntry* entry) {
  if (!MakeRoom(table)) return false;
  table.entries[table.count] = std::move(*entry);
  IndexEntry(table, table.count++);
  return true;
}

void ClearWatchTable(WatchTable& table) {
  for (uint32_t k = 0; k < table.count; ++k)
    table.entries[k].reset();
  table = WatchTable{};
}

WatchEntry* WatchEntryAt(const WatchTable& table, uint32_t k) {
  return k < table.count ? table.entries[k].get() : nullptr;
}

WatchEntry* FindWatchEntry(const WatchTable& table, const char16_t* printerName) {
  if (table.indexSlots == 0 || printerName == nullptr) return nullptr;
  uint32_t position = table.index[IndexSlot(table, printerName)];
  return position != 0 ? table.entries[position - 1].get() : nullptr;
}

}  // namespace pelorin

#include "client/printers/printer_poll.h"

#include <atomic>
#include <string>
#include <type_traits>

#include "client/printers/inventory.h"
#include "client/base/settings.h"
#include "client/base/system_calls.h"
#include "client/base/text_conversion.h"
#include "platform/event.h"
#include "platform/clock.h"
#include "platform/fnv1a.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

constexpr uint32_t kLongestWaitMs = plat::kInfinite - 1;

PrinterPollState& poll = *new PrinterPollState;
// Polls begun and polls done (their change told), for tests.
std::atomic<uint32_t> pollsStarted{0};
std::atomic<uint32_t> pollsDone{0};
// Polls that made the port lookups, for tests.
std::atomic<uint32_t> lookupPolls{0};
// How long the lookups of an unchanged list hold.
constexpr uint32_t kLookupHoldMs = 5 * 60 * 1000;

uint32_t IntervalMs(uint32_t seconds) {
  uint64_t ms = static_cast<uint64_t>(seconds) * 1000;
  return ms > kLongestWaitMs ? kLongestWaitMs : static_cast<uint32_t>(ms);
}

uint32_t CountOf(const PrinterList* list) {
  return list != nullptr ? list->count : 0;
}

// An odd multiplier unrelated to FNV's prime, so the second hash is independent.
constexpr uint64_t kMixMultiplier = 0x9e3779b97f4a7c15ull;

// Adds the text and its terminating zero, unit by unit, to both hashes: FNV-1a
// over the unit's two bytes, and a multiply-mix over the unit.
template <typename Char>
void AddText(ListDigest* digest, const Char* text) {
  static const Char kEmpty[1] = {};
  if (text == nullptr) text = kEmpty;
  size_t length = std::char_traits<Char>::length(text) + 1;
  for (size_t i = 0; i < length; ++i) {
    auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
    const char bytes[2] = {static_cast<char>(unit & 0xff), static_cast<char>(unit >> 8)};
    digest->fnv = plat::Fnv1a<uint64_t>(std::string_view(bytes, 2), digest->fnv);
    digest->mix = (digest->mix ^ unit) * kMixMultiplier;
    digest->mix ^= digest->mix >> 29;
  }
  digest->units += length;
}

ListDigest EmptyDigest() {
  ListDigest digest;
  digest.fnv = plat::Fnv1aParameters<uint64_t>::kOffsetBasis;
  digest.made = true;
  return digest;
}

// The digest of the spooler's own names and port names, in the records'
// family, straight from the buffer.
template <typename Info>
ListDigest SpoolerDigestOf(const unsigned char* records, uint32_t count) {
  ListDigest digest = EmptyDigest();
  digest.count = count;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& info = reinterpret_cast<const Info*>(records)[i];
    AddText(&digest, info.pPrinterName);
    AddText(&digest, info.pPortName);
  }
  return digest;
}

// The digest of the listed records. The port lookups (and the host names they
// resolve) are redone only when the spooler's own list changed or lookupMs has
// passed since they were last made: a poll of an unchanged list then costs one
// enumeration and no allocation per printer.
ListDigest DigestOfRecords(PrinterPollState* state, const ListDigest& baseline,
                           const unsigned char* records, uint32_t count) {
  ListDigest spooler = IsNtPlatform() ? SpoolerDigestOf<plat::spool::PrinterInfo2W>(records, count)
                                      : SpoolerDigestOf<plat::spool::PrinterInfo2A>(records, count);
  uint64_t now = plat::GetTickCount();
  if (baseline.made && !DigestsDiffer(state->spooler, spooler) &&
      now - state->lookedUpAt < state->lookupMs) {
    return baseline;
  }
  lookupPolls.fetch_add(1);
  OwnedPrinterList list = BuildPrinterListFrom(records, count);
  bool built = list && (list->count == 0 || list->records);
  // A list that could not be built is looked up again at the next poll.
  state->spooler = built ? spooler : ListDigest{};
  state->lookedUpAt = now;
  return DigestOf(list.get());
}

// The digest of the spooler's list as it is now.
ListDigest CurrentDigest(PrinterPollState* state, const ListDigest& baseline) {
  ListDigest digest;
  {
    EnumBuffer buffer;
    uint32_t count = 0;
    if (EnumerateInto(&buffer, &count) == 0) {
      digest = DigestOfRecords(state, baseline, buffer.bytes.get(), count);
    } else {
      state->spooler = ListDigest{};
      digest = DigestOf(nullptr);
    }
  }
  // This thread's memory for the list, freed now, would stay resident.
  plat::ReleaseFreedMemory();
  return digest;
}

}  // namespace

ListDigest DigestOf(const PrinterList* list) {
  ListDigest digest = EmptyDigest();
  digest.count = CountOf(list);
  for (uint32_t i = 0; i < digest.count; ++i) {
    AddText(&digest, list->records[i].printerName.get());
    AddText(&digest, list->records[i].portName.get());
  }
  return digest;
}

bool DigestsDiffer(const ListDigest& before, const ListDigest& now) {
  if (!before.made || !now.made) return true;
  return before.count != now.count || before.units != now.units || before.fnv != now.fnv ||
         before.mix != now.mix;
}

plat::Thread StartPrinterPoll(uint32_t intervalSeconds, plat::Event listEvent,
                              const PrinterList* current) {
  if (poll.thread || intervalSeconds == 0) return poll.thread.get();
  poll.stopEvent.reset(Sys().newEvent(nullptr, false, nullptr));
  if (!poll.stopEvent) return nullptr;
  poll.intervalSeconds = intervalSeconds;
  poll.intervalMs = ReadShortenedWait("EnumPollMs", IntervalMs(intervalSeconds));
  if (poll.intervalMs == 0) poll.intervalMs = IntervalMs(intervalSeconds);
  poll.lookupMs = ReadShortenedWait("PortLookupMs", kLookupHoldMs);
  poll.listEvent = listEvent;
  if (current != nullptr) poll.first = DigestOf(current);
  poll.thread.reset(Sys().startThread(&PrinterPollThread, &poll));
  if (!poll.thread) poll = PrinterPollState{};
  return poll.thread.get();
}

uint32_t PrinterPollThread(void* argument) {
  PrinterPollState& state = *static_cast<PrinterPollState*>(argument);
  uint32_t waitMs = state.intervalMs;
  ListDigest baseline = state.first.made ? state.first : CurrentDigest(&state, ListDigest{});
  while (plat::WaitForSingleObject(state.stopEvent.get(), waitMs) == plat::kWaitTimeout) {
    pollsStarted.fetch_add(1);
    ListDigest fresh = CurrentDigest(&state, baseline);
    bool changed = DigestsDiffer(baseline, fresh);
    baseline = fresh;
    if (changed) plat::SetEvent(state.listEvent);
    pollsDone.fetch_add(1);
  }
  return 0;
}

void PrinterPollCountsForTesting(uint32_t* started, uint32_t* done, uint32_t* lookups) {
  *started = pollsStarted.load();
  *done = pollsDone.load();
  if (lookups != nullptr) *lookups = lookupPolls.load();
}

void StopPrinterPoll() {
  if (poll.thread) {
    plat::SetEvent(poll.stopEvent.get());
    // The thread's one wait ends on the stop; a list being built finishes first.
    plat::WaitForSingleObject(poll.thread.get(), plat::kInfinite);
    poll = PrinterPollState{};
  }
}

}  // namespace pelorin

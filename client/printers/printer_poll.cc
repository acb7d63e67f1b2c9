#include "client/printers/printer_poll.h"

#include <atomic>

#include "client/printers/inventory.h"
#include "client/base/settings.h"
#include "client/base/system_calls.h"
#include "client/base/text_conversion.h"
#include "platform/event.h"
#include "platform/fnv1a.h"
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
void AddText(ListDigest* digest, const char16_t* text) {
  size_t length = Utf16Length(text) + 1;
  for (size_t i = 0; i < length; ++i) {
    char16_t unit = text[i];
    const char bytes[2] = {static_cast<char>(unit & 0xff), static_cast<char>(unit >> 8)};
    digest->fnv = plat::Fnv1a<uint64_t>(std::string_view(bytes, 2), digest->fnv);
    digest->mix = (digest->mix ^ unit) * kMixMultiplier;
    digest->mix ^= digest->mix >> 29;
  }
  digest->units += length;
}

// The digest of the spooler's list as it is now.
ListDigest CurrentDigest() {
  ListDigest digest = DigestOf(BuildPrinterList().get());
  // This thread's memory for the list, freed now, would stay resident.
  plat::ReleaseFreedMemory();
  return digest;
}

}  // namespace

ListDigest DigestOf(const PrinterList* list) {
  ListDigest digest;
  digest.count = CountOf(list);
  digest.fnv = plat::Fnv1aParameters<uint64_t>::kOffsetBasis;
  for (uint32_t i = 0; i < digest.count; ++i) {
    AddText(&digest, list->records[i].printerName.get());
    AddText(&digest, list->records[i].portName.get());
  }
  digest.made = true;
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
  poll.listEvent = listEvent;
  if (current != nullptr) poll.first = DigestOf(current);
  poll.thread.reset(Sys().startThread(&PrinterPollThread, &poll));
  if (!poll.thread) poll = PrinterPollState{};
  return poll.thread.get();
}

uint32_t PrinterPollThread(void* argument) {
  PrinterPollState& state = *static_cast<PrinterPollState*>(argument);
  uint32_t waitMs = state.intervalMs;
  ListDigest baseline = state.first.made ? std::move(state.first) : CurrentDigest();
  while (plat::WaitForSingleObject(state.stopEvent.get(), waitMs) == plat::kWaitTimeout) {
    pollsStarted.fetch_add(1);
    ListDigest fresh = CurrentDigest();
    bool changed = DigestsDiffer(baseline, fresh);
    baseline = std::move(fresh);
    if (changed) plat::SetEvent(state.listEvent);
    pollsDone.fetch_add(1);
  }
  return 0;
}

void PrinterPollCountsForTesting(uint32_t* started, uint32_t* done) {
  *started = pollsStarted.load();
  *done = pollsDone.load();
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

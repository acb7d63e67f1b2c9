#include "client/printers/printer_poll.h"

#include "client/printers/inventory.h"
#include "client/base/text_conversion.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace pelorin {
namespace {

constexpr uint32_t kLongestWaitMs = plat::kInfinite - 1;

PrinterPollState& poll = *new PrinterPollState;

uint32_t IntervalMs(uint32_t seconds) {
  uint64_t ms = static_cast<uint64_t>(seconds) * 1000;
  return ms > kLongestWaitMs ? kLongestWaitMs : static_cast<uint32_t>(ms);
}

uint32_t CountOf(const PrinterList* list) {
  return list != nullptr ? list->count : 0;
}

// Only the names and the port texts, index by index, make a change.
bool ListsDiffer(const PrinterList* before, const PrinterList* now) {
  if (CountOf(before) != CountOf(now)) return true;
  for (uint32_t i = 0; i < CountOf(now); ++i) {
    const PrinterRecord& a = before->records[i];
    const PrinterRecord& b = now->records[i];
    if (!Utf16Equal(a.printerName.get(), b.printerName.get()) ||
        !Utf16Equal(a.portName.get(), b.portName.get())) {
      return true;
    }
  }
  return false;
}

}  // namespace

plat::Thread StartPrinterPoll(uint32_t intervalSeconds, plat::Event listEvent) {
  if (poll.thread || intervalSeconds == 0) return poll.thread.get();
  poll.stopEvent.reset(plat::NewEvent(nullptr, false));
  if (!poll.stopEvent) return nullptr;
  poll.intervalSeconds = intervalSeconds;
  poll.listEvent = listEvent;
  poll.thread.reset(plat::StartThread(&PrinterPollThread, &poll));
  if (!poll.thread) poll = PrinterPollState{};
  return poll.thread.get();
}

uint32_t PrinterPollThread(void* argument) {
  const PrinterPollState& state = *static_cast<const PrinterPollState*>(argument);
  uint32_t waitMs = IntervalMs(state.intervalSeconds);
  PrinterList* baseline = nullptr;
  BuildPrinterList(&baseline);
  while (plat::WaitForSingleObject(state.stopEvent.get(), waitMs) == plat::kWaitTimeout) {
    PrinterList* fresh = nullptr;
    BuildPrinterList(&fresh);
    bool changed = ListsDiffer(baseline, fresh);
    FreePrinterList(baseline);
    baseline = fresh;
    if (changed) plat::SetEvent(state.listEvent);
  }
  FreePrinterList(baseline);
  return 0;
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

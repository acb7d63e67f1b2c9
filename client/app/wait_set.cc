#include "client/app/wait_set.h"

#include "client/ui/alert_ui.h"
#include "platform/event.h"

namespace pelorin {
namespace {

WaitSet waitSet;

}  // namespace

WaitSet& TheWaitSet() {
  return waitSet;
}

plat::Handle SlotHandle(unsigned slot) {
  if (slot == kSlotUiHandle) return GetAlertUi().uiWaitable;
  return slot < kWaitSlotCount ? waitSet.slots[slot] : nullptr;
}

void ResetWaitSet() {
  for (unsigned slot = 0; slot < kWaitSlotCount; ++slot) {
    plat::Handle& handle = waitSet.slots[slot];
    // The poll and watcher threads' handles are closed by StopPrinterPoll and
    // StopQueueWatcher.
    bool owned = slot != kSlotPollThread && slot != kSlotQueueWatcherThread;
    if (owned && handle != nullptr && handle != plat::kInvalidHandle) plat::CloseHandle(handle);
    handle = nullptr;
  }
}

plat::Handle EnsureEvent(unsigned slot) {
  if (slot >= kWaitSlotCount) return nullptr;
  plat::Handle& handle = waitSet.slots[slot];
  if (handle == nullptr) handle = plat::NewEvent(nullptr, false);
  return handle;
}

}  // namespace pelorin

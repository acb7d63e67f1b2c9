// The wait set of the event loop: ten fixed slots, each empty (null) or holding
// one waitable handle. A slot's number is what a wait result on it means, and the
// lowest set slot is served first.
#pragma once

#include "platform/handle.h"

namespace pelorin {

enum WaitSlot : unsigned {
  kSlotSocketEvent = 0,
  kSlotInstanceEvent = 1,
  kSlotPrinterListEvent = 2,
  kSlotPollThread = 3,
  kSlotQueueChangeEvent = 4,
  kSlotQueueWatcherThread = 5,
  kSlotSuspendEvent = 6,
  kSlotResumeEvent = 7,
  kSlotShutdownWatcherThread = 8,
  kSlotUiHandle = 9,
  kWaitSlotCount = 10,
};

struct WaitSet {
  plat::Handle slots[kWaitSlotCount] = {};
};

// The process's wait set; its handles belong to it for the life of the process,
// but for the alert UI's, which the alert UI binding owns.
WaitSet& TheWaitSet();

// What a wait on the slot waits for: the wait set's handle, or for kSlotUiHandle
// the alert UI's waitable handle; null when there is none.
plat::Handle SlotHandle(unsigned slot);

// Tests: closes every handle still held (never -1) but the thread handles of
// slots 3 and 5, which StopPrinterPoll and StopQueueWatcher close (call them
// first), and empties every slot.
void ResetWaitSet();

// The slot's handle, creating an unnamed auto-reset event, not set, when the
// slot is empty; null when the slot number is out of range or creation fails.
plat::Handle EnsureEvent(unsigned slot);

}  // namespace pelorin

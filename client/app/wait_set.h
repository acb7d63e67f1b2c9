// The wait set of the event loop: ten fixed slots, each empty (null) or holding
// one waitable handle. A slot's number is what a wait result on it means, and the
// lowest set slot is served first.
//
// The event slots' events belong to the wait set, which closes them. The thread
// slots borrow the threads of the printer poll, the queue watcher and the
// shutdown watcher, which own and close them; the alert UI slot borrows the
// alert UI binding's waitable. Everyone else who keeps one of the wait set's
// events (the watchers, the connection state) borrows it.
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
  // Owned: the events of slots 0, 1, 2, 4, 6 and 7.
  plat::ScopedEvent events[kWaitSlotCount];
  // Borrowed: the threads of slots 3, 5 and 8.
  plat::Thread threads[kWaitSlotCount] = {};
};

// The process's wait set, for the life of the process (never destroyed, so a
// thread still running at the end never sees its events go).
WaitSet& TheWaitSet();

// What a wait on the slot waits for: the slot's event or thread, or for
// kSlotUiHandle the alert UI's waitable handle; null when there is none.
plat::Waitable SlotHandle(unsigned slot);

// Tests: closes the events still held, forgets the borrowed threads (stop their
// owners first) and empties every slot.
void ResetWaitSetForTesting();

// The slot's event, creating an unnamed auto-reset event, not set, when the
// slot is empty; null when the slot number is out of range or creation fails.
plat::Event EnsureEvent(unsigned slot);

}  // namespace pelorin

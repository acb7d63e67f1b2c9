// The job-notification events of the 9x family: the port monitor sets them, and
// the watcher reads a printer's queue state from them.
#pragma once

#include "platform/handle.h"

namespace pelorin {

struct WatchEntry;

constexpr int kJobEventCount = 6;
// In their fixed order; the place is what a wait result on them means.
extern const char* const kJobEventNames[kJobEventCount];
constexpr int kJobEventStartDoc = 2;
constexpr int kJobEventEndDoc = 3;

// Owned here; the watcher thread uses them until StopQueueWatcher closes them.
struct JobEvents {
  plat::ScopedEvent events[kJobEventCount];
};

JobEvents& TheJobEvents();

// The state the job events give after the entry's printer event woke the
// watcher; true when it changed.
bool ApplyJobEvents(WatchEntry* entry);

// For StopQueueWatcher, once the watcher thread has ended.
void CloseJobEvents();

}  // namespace pelorin

#include "client/printers/job_events.h"

#include "client/printers/watch_table.h"
#include "platform/event.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

constexpr uint32_t kJobEventWaitMs = 500;

JobEvents& jobEvents = *new JobEvents;

void CreateJobEvents() {
  CloseJobEvents();
  for (int place = 0; place < kJobEventCount; ++place) {
    jobEvents.events[place].reset(
        plat::NewEvent(kJobEventNames[place], false, plat::OpenSecurityAttributes()));
  }
}

}  // namespace

const char* const kJobEventNames[kJobEventCount] = {
    "TRAVEX_OpenPort", "TRAVEX_ClosePort",    "TRAVEX_StartDoc",
    "TRAVEX_EndDoc",   "TRAVEX_ThreadAttach", "TRAVEX_ThreadDetach",
};

JobEvents& TheJobEvents() {
  return jobEvents;
}

bool ApplyJobEvents(WatchEntry* entry) {
  int32_t before = entry->state.load();
  if (!jobEvents.events[0]) CreateJobEvents();
  // The events that exist, with their places.
  plat::Waitable waitList[kJobEventCount];
  int places[kJobEventCount];
  uint32_t count = 0;
  for (int place = 0; place < kJobEventCount; ++place) {
    if (!jobEvents.events[place]) continue;
    waitList[count] = jobEvents.events[place].get();
    places[count++] = place;
  }
  int32_t now = before;
  if (count > 0) {
    uint32_t result = plat::WaitForMultipleObjects(count, waitList, kJobEventWaitMs);
    if (result < count) {
      if (places[result] == kJobEventStartDoc) now = kQueuePrinting;
      if (places[result] == kJobEventEndDoc) now = kQueueIdle;
    }
  }
  entry->state.store(now);
  return now != before;
}

void CloseJobEvents() {
  for (plat::ScopedEvent& event : jobEvents.events)
    event.reset();
}

}  // namespace pelorin

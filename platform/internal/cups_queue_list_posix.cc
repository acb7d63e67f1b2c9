#include "platform/internal/cups_queue_list_posix.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"
#include "platform/internal/cups_client_posix.h"
#include "platform/spooler.h"

namespace plat::spool::cups {
namespace {

// How long a list serves the default lookup of the same pass.
constexpr uint64_t kPassMs = 1000;

struct SharedList {
  std::mutex lock;
  std::atomic<uint64_t> epoch{1};  // one step for every event and change of the watch
  std::atomic<bool> watchHolds{false};
  QueueList list;
  bool valid = false;
  uint64_t askedAt = 0;  // the epoch as the list was asked for
  bool vouched = false;  // the watch held its subscription then
  uint64_t fetches = 0;
  uint64_t fetchedTick = 0;
};
// Never destroyed: the watch's thread may still note events while the program ends.
SharedList& shared = *new SharedList;

// The fetch of this thread's last list, for the default lookup after it.
thread_local uint64_t passFetch = 0;

// With the lock held.
bool Fetch() {
  uint64_t epoch = shared.epoch.load();
  bool holds = shared.watchHolds.load();
  shared.valid = FetchQueueList(&shared.list);
  shared.askedAt = epoch;
  shared.vouched = holds;
  ++shared.fetches;
  shared.fetchedTick = GetTickCount();
  return shared.valid;
}

bool Vouched() {
  return shared.valid && shared.vouched && shared.askedAt == shared.epoch.load();
}

}  // namespace

bool ListedQueues(std::vector<posix::PrinterEntry>* queues) {
  std::lock_guard<std::mutex> hold(shared.lock);
  queues->clear();
  if (!Fetch()) return false;
  passFetch = shared.fetches;
  queues->assign(shared.list.queues.begin(), shared.list.queues.end());
  int chosen = DefaultIndex(shared.list);
  if (chosen >= 0) (*queues)[chosen].attributes |= PRINTER_ATTRIBUTE_DEFAULT;
  return true;
}

bool DefaultQueueEntry(std::string* entry) {
  std::lock_guard<std::mutex> hold(shared.lock);
  bool samePass = passFetch == shared.fetches && shared.valid &&
                  GetTickCount() - shared.fetchedTick < kPassMs;
  passFetch = 0;
  if (!samePass && !Fetch()) return false;
  int chosen = DefaultIndex(shared.list);
  if (chosen < 0) return false;
  const posix::PrinterEntry& queue = shared.list.queues[chosen];
  *entry = queue.name + ",winspool," + queue.port;
  return true;
}

Lookup QueueNamed(const std::string& name, posix::PrinterEntry* queue) {
  std::lock_guard<std::mutex> hold(shared.lock);
  if (!Vouched() && !Fetch()) return Lookup::kUnreachable;
  for (const posix::PrinterEntry& listed : shared.list.queues) {
    if (listed.name == name) {
      *queue = listed;
      return Lookup::kFound;
    }
  }
  return Lookup::kMissing;
}

void NoteWatchHolds(bool holds) {
  if (shared.watchHolds.exchange(holds) != holds) shared.epoch.fetch_add(1);
}

void NoteQueueEvent() {
  shared.epoch.fetch_add(1);
}

}  // namespace plat::spool::cups

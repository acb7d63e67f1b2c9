#include "platform/internal/cups_queue_list_posix.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/internal/cups_client_posix.h"
#include "platform/spooler.h"

namespace plat::spool::cups {
namespace {

// How long a list the watch does not vouch for serves the lookups of its pass.
constexpr uint64_t kPassMs = 1000;

struct SharedList {
  std::mutex lock;
  std::atomic<uint64_t> epoch{1};  // one step for every change the list did not take in
  std::atomic<bool> watchHolds{false};
  QueueList list;
  QueueList one;  // room for the answer about one queue
  bool valid = false;
  uint64_t askedAt = 0;  // the epoch as the list was asked for
  bool vouched = false;  // the watch held its subscription then
  uint64_t fetches = 0;
  uint64_t fetchedTick = 0;
};
// Never destroyed: the watch's thread may still note events while the program ends.
SharedList& shared = *new SharedList;

// The fetch of this thread's last list, for the lookups of its pass, and of
// the last one it listed, for a pass that lists again.
thread_local uint64_t passFetch = 0;
thread_local uint64_t listFetch = 0;

// With the lock held.
bool Fetch() {
  uint64_t epoch = shared.epoch.load();
  bool holds = shared.watchHolds.load();
  shared.valid = FetchQueueList(&shared.list);
  shared.askedAt = epoch;
  shared.vouched = holds;
  passFetch = ++shared.fetches;
  shared.fetchedTick = GetTickCount();
  return shared.valid;
}

// With the lock held: whether the list still says what the scheduler would,
// for this thread's pass too when asked.
bool Fresh(bool pass) {
  if (!shared.valid || shared.askedAt != shared.epoch.load()) return false;
  if (shared.vouched) return true;
  return pass && passFetch == shared.fetches && GetTickCount() - shared.fetchedTick < kPassMs;
}

// With the lock held: whether this thread listed the list last fetched within
// its pass, and nothing changed since.
bool SamePassListed() {
  return listFetch == shared.fetches && shared.valid && shared.askedAt == shared.epoch.load() &&
         GetTickCount() - shared.fetchedTick < kPassMs;
}

// With the lock held: the entry of that queue asked for again, in place; false
// when the list has to be asked for again instead.
bool RefreshEntry(http_t* http, const std::string& printer) {
  if (!Fresh(false)) return false;
  std::vector<posix::PrinterEntry>& queues = shared.list.queues;
  for (size_t i = 0; i < queues.size(); ++i) {
    if (!SameQueueName(queues[i].name, printer)) continue;
    if (!FetchQueue(http, queues[i].name, &shared.one)) return false;
    bool wasDefault = shared.list.schedulerDefault == static_cast<int>(i);
    if (wasDefault != (shared.one.schedulerDefault == 0)) return false;
    std::swap(queues[i], shared.one.queues[0]);
    return true;
  }
  return false;
}

}  // namespace

bool ListedQueues(std::vector<posix::PrinterEntry>* queues) {
  std::lock_guard<std::mutex> hold(shared.lock);
  if (!SamePassListed() && !Fetch()) {
    queues->clear();
    return false;
  }
  listFetch = shared.fetches;
  queues->assign(shared.list.queues.begin(), shared.list.queues.end());
  int chosen = DefaultIndex(shared.list);
  if (chosen >= 0) (*queues)[chosen].attributes |= PRINTER_ATTRIBUTE_DEFAULT;
  return true;
}

bool DefaultQueueEntry(std::string* entry) {
  std::lock_guard<std::mutex> hold(shared.lock);
  if (!Fresh(true) && !Fetch()) return false;
  int chosen = DefaultIndex(shared.list);
  if (chosen < 0) return false;
  const posix::PrinterEntry& queue = shared.list.queues[chosen];
  *entry = queue.name + ",winspool," + queue.port;
  return true;
}

Lookup QueueNamed(const std::string& name, bool pass, posix::PrinterEntry* queue) {
  std::lock_guard<std::mutex> hold(shared.lock);
  if (!Fresh(pass) && !Fetch()) return Lookup::kUnreachable;
  for (const posix::PrinterEntry& listed : shared.list.queues) {
    if (listed.name == name) {
      *queue = listed;
      return Lookup::kFound;
    }
  }
  return Lookup::kMissing;
}

void NoteWatchLost() {
  // Events may go unseen from now on.
  if (shared.watchHolds.exchange(false)) shared.epoch.fetch_add(1);
}

void NoteWatchHolds() {
  std::lock_guard<std::mutex> hold(shared.lock);
  shared.watchHolds.store(true);
  shared.epoch.fetch_add(1);
  Fetch();
}

void NoteQueueEvent(http_t* http, const std::string& printer, bool listChanged) {
  std::lock_guard<std::mutex> hold(shared.lock);
  if (listChanged || printer.empty() || !RefreshEntry(http, printer)) shared.epoch.fetch_add(1);
}

}  // namespace plat::spool::cups

#include "platform/internal/cups_reach_posix.h"

#include <atomic>
#include <cstring>

#include "platform/log.h"

namespace plat::spool::cups {
namespace {

enum Reach : int { kUnknown, kReached, kUnreachable };

// The poll, the watcher and the passes over the printers connect on threads of
// their own; the one that changes the state says so.
std::atomic<int> lastReach{kUnknown};

}  // namespace

void NoteReach(bool reached, const char* server, int error) {
  int now = reached ? kReached : kUnreachable;
  int before = lastReach.exchange(now);
  if (before == now) return;
  const char* where = server != nullptr ? server : "?";
  if (!reached) {
    char buffer[256];
    const char* why = error != 0 ? strerror_r(error, buffer, sizeof buffer) : "no answer";
    log::Line(log::kEvents, "print spooler (CUPS at %s) cannot be reached: %s", where, why);
  } else if (before == kUnreachable) {
    log::Line(log::kEvents, "print spooler (CUPS at %s) can be reached again", where);
  }
}

void ResetReachForTesting() {
  lastReach.store(kUnknown);
}

}  // namespace plat::spool::cups

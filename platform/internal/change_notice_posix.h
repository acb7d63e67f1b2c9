// Internal to the POSIX spooler: the change notification handle that both the
// spool directory and CUPS hand out. Signalled from the first change after its
// creation or re-arming until it is re-armed; a wait does not reset it. Its
// source (a spool directory watch, the CUPS watch) signals it and is told once,
// when it closes.
//
// A notice is a flag of the process's one readiness group of notices
// (platform/internal/ready_group_posix.h), not a descriptor: thousands of
// watched printers cost no descriptor each, and a wait on all of them polls
// the waiter's own descriptor only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/internal/handle_posix.h"

namespace plat::spool::posix {

struct ChangeNotice {
  plat::posix::HandleObject base;
  std::atomic<bool> signalled;
  uint32_t filter;
  std::string printer;  // UTF-8; for sources that tell printers apart
  void* source;
  // Takes the notice off its source; called before the notice goes.
  void (*detach)(ChangeNotice* notice);
};

// A new notice, not signalled, with no source yet; null (last error set) when
// memory runs out.
ChangeNotice* NewChangeNotice(uint32_t filter, const std::string& printer);
// Frees a notice that was never handed out, without detaching it.
void DiscardChangeNotice(ChangeNotice* notice);

ChangeNotification NoticeHandle(ChangeNotice* notice);
// Sets it, and wakes the waits on it if it was not set.
void SignalChangeNotice(ChangeNotice* notice);

// Re-arms it; *changeBits gets its filter when it had been signalled, else 0.
// False (ERROR_INVALID_HANDLE) for a handle that is not a change notification.
bool RearmChangeNotice(ChangeNotification handle, uint32_t* changeBits);
bool CloseChangeNotice(ChangeNotification handle);

}  // namespace plat::spool::posix

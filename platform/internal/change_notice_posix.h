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
#include <string_view>

#include "platform/internal/handle_posix.h"
#include "platform/trailing_texts.h"

namespace plat::spool::posix {

struct ChangeNotice;

// What hands notices out, told once of each when it closes.
struct NoticeSource {
  using Detach = void (*)(NoticeSource* source, ChangeNotice* notice);
  explicit NoticeSource(Detach detach) : detach(detach) {}
  // Takes the notice off the source; called before the notice goes.
  const Detach detach;
  // What waits read for the source's changes; null for a source with a thread
  // of its own.
  plat::posix::ReadySource* ready = nullptr;
};

// Allocated with its printer name after it, as thousands of printers each have one.
struct ChangeNotice {
  plat::posix::HandleObject base;
  std::atomic<bool> signalled;
  uint32_t filter;
  NoticeSource* source;
  ChangeNotice* next;  // its source's, to chain the notices of one printer
  // UTF-8; for sources that tell printers apart.
  const char* printer() const { return plat::TextsOf(this); }
};

// A notice not handed out yet: freed without being detached.
using ChangeNoticeOwner = plat::WithTexts<ChangeNotice>;

// A new notice, not signalled, with no source yet; null (last error set) when
// memory runs out.
ChangeNoticeOwner NewChangeNotice(uint32_t filter, std::string_view printer);

ChangeNotification NoticeHandle(ChangeNotice* notice);
// Hands the notice out: from here its handle owns it.
inline ChangeNotification HandOut(ChangeNoticeOwner notice) {
  return NoticeHandle(notice.release());
}
// Sets it, and wakes the waits on it if it was not set.
void SignalChangeNotice(ChangeNotice* notice);

// Re-arms it; *changeBits gets its filter when it had been signalled, else 0.
// False (ERROR_INVALID_HANDLE) for a handle that is not a change notification.
bool RearmChangeNotice(ChangeNotification handle, uint32_t* changeBits);
bool CloseChangeNotice(ChangeNotification handle);

}  // namespace plat::spool::posix

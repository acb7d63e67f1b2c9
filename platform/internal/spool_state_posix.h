// Internal to the POSIX spooler: the state of one watched spool directory, which
// its notifications (spool_watch_posix.cc) and its cache (spool_cache_posix.cc)
// share, and the registry that keeps one state per directory. One inotify
// instance watches the directory and its printers directory; the changes it
// reports (spool_changes_posix.h) are read by the waits on the directory's
// notifications and by every call, whichever takes the lock first, so a call
// never acts on a state older than the changes made before it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal/change_notice_posix.h"
#include "platform/internal/name_index.h"
#include "platform/internal/ready_group_posix.h"
#include "platform/internal/spool_known_file_posix.h"

namespace plat::spool::posix {

inline std::string_view NoticePrinter(const ChangeNotice* notice) {
  return notice->printer();
}

// Takes a notification off its directory, which it holds a reference of
// (spool_watch_posix.cc).
void DetachSpoolNotice(NoticeSource* source, ChangeNotice* notice);

// With the state's lock taken: takes in the changes reported so far
// (spool_changes_posix.cc).
void PumpSpoolChanges(plat::posix::ReadySource* source);

// Its notifications are read by the waits on them: the readiness source's
// descriptor is the inotify instance, and no thread watches it.
struct SpoolDirState : NoticeSource, plat::posix::ReadySource {
  SpoolDirState() : NoticeSource(DetachSpoolNotice) {
    ready = this;
    pump = PumpSpoolChanges;
  }
  // Closes the watch and frees the files.
  ~SpoolDirState();

  std::string dir;
  int topWatch = -1;
  int printersWatch = -1;
  int references = 0;  // under the registry's lock
  // The directory itself went away or moved: no change is seen any more.
  std::atomic<bool> blind{false};

  std::mutex lock;  // everything below
  // The watch sees every change of the files (a local file system).
  bool seesAll = false;
  uint64_t changes = 1;  // advanced by every batch of reported changes
  uint64_t everythingChangedAt = 0;
  uint64_t listChangedAt = 0;
  uint64_t listReadAt = 0;
  std::vector<KnownFile*> list;  // the printer files in spooler order
  // Every file seen, owned here.
  plat::posix::NameIndex<KnownFile, KnownFileName> files;
  // The notifications, each holding a reference of the state: one per printer
  // name here, and the others of that name chained on it.
  plat::posix::NameIndex<ChangeNotice, NoticePrinter> notices;
};

// The state of dir with one more reference, started when missing; null when no
// watch can be made (errno says why). The directory used last keeps a reference
// of its own, so its state and cache outlive the calls.
SpoolDirState* AcquireDirState(const std::string& dir);
void ReleaseDirState(SpoolDirState* state);

// With the state's lock held: takes in the changes reported so far, marking the
// files they name and signalling the notifications they concern
// (spool_changes_posix.cc).
void TakeInChanges(SpoolDirState* state);

// With the state's lock held: a new file, not read yet, that the state then
// owns; null without memory.
KnownFile* AddFile(SpoolDirState* state, std::string_view fileName);

// With the state's lock held: the file's entry, read again unless the state
// holds it unchanged since its last read; null without memory.
KnownFile* LoadFile(SpoolDirState* state, const std::string& fileName);

}  // namespace plat::spool::posix

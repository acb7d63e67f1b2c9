// Internal to the POSIX spooler: the state of one watched spool directory, which
// its notifications (spool_watch_posix.cc) and its cache (spool_cache_posix.cc)
// share. One inotify instance watches the directory and its printers
// directory; the changes it reports are read by the waits on the directory's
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
#include "platform/internal/spool_dir_posix.h"

namespace plat::spool::posix {

inline std::string_view NoticePrinter(const ChangeNotice* notice) {
  return notice->printer();
}

// A file of printers/ as the state knows it, in one block with its name and the
// printer it held when last read, as a directory may hold thousands.
class KnownFile {
 public:
  // A file not read yet; null without memory.
  static KnownFile* New(std::string_view fileName);
  // A new block for the file holding printer (none when null), in the list's
  // place of this one and not fresh; null without memory.
  KnownFile* Holding(const PrinterEntry* printer) const;
  static void Delete(KnownFile* file);

  std::string_view FileName() const { return {Texts(), fileNameSize_}; }
  bool named() const { return Has(kNamed); }  // it held a printer (the read succeeded)
  std::string_view Name() const;
  // The printer with the path of its file.
  PrinterEntry Entry(std::string path) const;

  // Read since its last change, and from a file whose changes the watch sees.
  bool fresh() const { return Has(kFresh); }
  void set_fresh(bool fresh) { Set(kFresh, fresh); }
  // Its place in the directory's list, from 1; 0 when not listed.
  uint32_t listAt() const { return listAt_; }
  void set_listAt(uint32_t at) { listAt_ = at; }

 private:
  enum Flag : uint8_t {
    kNamed = 1,
    kOwnName = 2,  // the file is NAME.printer, and the name is not stored
    kFresh = 4,
    kOpenFails = 8,
    kGetPrinterFails = 16,
    kNotifyFails = 32,
  };

  KnownFile() = default;
  static KnownFile* Make(std::string_view fileName, const PrinterEntry* printer);
  bool Has(Flag flag) const { return (flags_ & flag) != 0; }
  void Set(Flag flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  // Right after the last member: the file name, then the printer's name
  // (unless it is the file's own), driver and port.
  static size_t TextsAt();
  const char* Texts() const { return reinterpret_cast<const char*>(this) + TextsAt(); }

  uint32_t listAt_ = 0;
  uint32_t fileNameSize_ = 0;
  // Offsets from the end of the file name.
  uint32_t driverAt_ = 0;
  uint32_t portAt_ = 0;
  uint32_t end_ = 0;
  uint32_t attributes_ = 0;
  uint32_t status_ = 0;
  uint32_t jobs_ = 0;
  uint8_t flags_ = 0;
};

inline std::string_view KnownFileName(const KnownFile* file) {
  return file->FileName();
}

// Takes a notification off its directory, which it holds a reference of
// (spool_watch_posix.cc).
void DetachSpoolNotice(NoticeSource* source, ChangeNotice* notice);

// With the state's lock taken: takes in the changes reported so far
// (spool_state_posix.cc).
void PumpSpoolChanges(plat::posix::ReadySource* source);

// Its notifications are read by the waits on them: the readiness source's
// descriptor is the inotify instance, and no thread watches it.
struct SpoolDirState : NoticeSource, plat::posix::ReadySource {
  SpoolDirState() : NoticeSource(DetachSpoolNotice) {
    ready = this;
    pump = PumpSpoolChanges;
  }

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
// files they name and signalling the notifications they concern.
void TakeInChanges(SpoolDirState* state);

// With the state's lock held: the file's entry, read again unless the state
// holds it unchanged since its last read; null without memory.
KnownFile* LoadFile(SpoolDirState* state, const std::string& fileName);

}  // namespace plat::spool::posix

// Internal to the POSIX spooler: the state of one watched spool directory, which
// its notifications (spool_watch_posix.cc) and its cache (spool_cache_posix.cc)
// share. One inotify instance watches the directory and its printers
// directory; the changes it reports are read by the directory's reader thread,
// or by any call that takes the lock first, so a call never acts on a state
// older than the changes made before it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/internal/spool_dir_posix.h"

namespace plat::spool::posix {

struct ChangeNotice;

// A printer as the state keeps it for thousands of files: its three texts in one
// block, and no path (the directory's and the file's name give it).
class KnownRecord {
 public:
  KnownRecord() = default;
  explicit KnownRecord(const PrinterEntry& entry);

  // The printer with the path of its file.
  PrinterEntry Entry(std::string path) const;
  std::string Name() const { return texts_ ? std::string(texts_.get(), driverAt_) : std::string(); }

 private:
  std::unique_ptr<char[]> texts_;  // name, driver and port, one after the other
  uint32_t driverAt_ = 0;
  uint32_t portAt_ = 0;
  uint32_t end_ = 0;
  uint32_t attributes_ = 0;
  uint32_t status_ = 0;
  uint32_t jobs_ = 0;
  bool openFails_ = false;
  bool getPrinterFails_ = false;
  bool notifyFails_ = false;
};

// A file of printers/ as the state knows it. Times are values of the
// directory's change count.
struct KnownFile {
  uint64_t changedAt = 0;
  uint64_t readAt = 0;  // when record was read, if it may be used again; else 0
  bool named = false;   // record holds a printer (the read succeeded)
  // The printer it held when last read (empty, with an empty name, when none).
  KnownRecord record;
};

struct SpoolDirState {
  std::string dir;
  int inotifyFd = -1;
  int stopFd = -1;
  int topWatch = -1;
  int printersWatch = -1;
  pthread_t reader{};
  bool readerStarted = false;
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
  std::vector<std::string> list;  // the printer files in spooler order
  std::unordered_map<std::string, KnownFile> files;
  // Each holds a reference of the state.
  std::vector<ChangeNotice*> notifications;
  // Keyed by the notice's own printer name, which outlives its entry here.
  std::unordered_multimap<std::string_view, ChangeNotice*> byPrinter;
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
// holds it unchanged since its last read.
KnownFile& LoadFile(SpoolDirState* state, const std::string& fileName);

}  // namespace plat::spool::posix

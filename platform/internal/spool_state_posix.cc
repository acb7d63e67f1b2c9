#include "platform/internal/spool_state_posix.h"

#include "platform/internal/change_notice_posix.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

namespace plat::spool::posix {
namespace {

// IN_MODIFY only marks a file changed: a writer's close or rename follows it,
// and that signals.
constexpr uint32_t kSignalMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                 IN_CREATE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kWatchMask = kSignalMask | IN_MODIFY;
constexpr uint32_t kListMask = IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;
constexpr uint32_t kGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// File systems whose every change passes this machine's kernel, so that
// inotify reports it. Elsewhere (network and user-space file systems) the cache
// would miss changes made by other machines.
constexpr long kLocalFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0xF2F52010,  // f2fs
    0x794C7630,  // overlayfs
    0x2FC12FC1,  // zfs
};

struct Registry {
  std::mutex lock;
  std::unordered_map<std::string, SpoolDirState*> states;
  SpoolDirState* kept = nullptr;
};
// Never destroyed: other threads may still call in while the program ends.
Registry& registry = *new Registry;

bool SeesEveryChange(const std::string& dir) {
  struct statfs info;
  if (statfs(dir.c_str(), &info) != 0) return false;
  return std::find(std::begin(kLocalFileSystems), std::end(kLocalFileSystems),
                   static_cast<long>(info.f_type)) != std::end(kLocalFileSystems);
}

void WatchPrintersDir(SpoolDirState* state) {
  state->printersWatch =
      inotify_add_watch(state->fd, (state->dir + "/printers").c_str(), kWatchMask | IN_ONLYDIR);
}

// What one batch of reported changes amounts to.
struct Batch {
  bool everything = false;  // every file may differ
  bool list = false;        // printer files came or went
  bool signalAll = false;
  bool rewatch = false;  // the printers directory is another one now
  std::vector<std::string> changed;
  std::vector<std::string> signalling;  // changed files whose change signals
};

void AddOnce(std::vector<std::string>* names, const std::string& name) {
  if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

void AllChanged(Batch* batch) {
  batch->everything = batch->list = batch->signalAll = true;
}

void ClassifyTop(SpoolDirState* state, const inotify_event& event, std::string_view name,
                 Batch* batch) {
  if (name.empty()) {
    AllChanged(batch);
    if (event.mask & kGoneMask) state->blind.store(true);
  } else if (name == "printers") {
    AllChanged(batch);
    batch->rewatch = true;
  } else if (name == "default" && (event.mask & kSignalMask)) {
    batch->signalAll = true;
  }
}

void ClassifyPrinters(const inotify_event& event, std::string_view name, Batch* batch) {
  if (name.empty()) {
    AllChanged(batch);
    if (event.mask & kGoneMask) batch->rewatch = true;
    return;
  }
  std::string file(name);
  if (!IsPrinterFileName(file)) return;
  if (event.mask & kListMask) batch->list = true;
  AddOnce(&batch->changed, file);
  if (event.mask & kSignalMask) AddOnce(&batch->signalling, file);
}

void Classify(SpoolDirState* state, const inotify_event& event, Batch* batch) {
  std::string_view name(event.name, event.len > 0 ? strnlen(event.name, event.len) : 0);
  if (event.mask & IN_Q_OVERFLOW) {
    AllChanged(batch);
  } else if (event.wd == state->topWatch) {
    ClassifyTop(state, event, name, batch);
  } else if (event.wd == state->printersWatch) {
    ClassifyPrinters(event, name, batch);
  }
}

void SignalPrinter(SpoolDirState* state, std::string_view printer) {
  if (printer.empty()) return;
  for (ChangeNotice* at = state->notices.Find(printer); at != nullptr; at = at->next)
    SignalChangeNotice(at);
}

// Signals the printers a changed file held and holds now, reading it for that
// (the read then serves the spooler's next lookup of it). The signals follow the
// read, so that a woken watcher finds the file read rather than waiting for the
// lock while it is.
void SignalChanges(SpoolDirState* state, const Batch& batch) {
  if (state->notices.size() == 0) return;
  if (batch.signalAll) {
    state->notices.ForEach([](ChangeNotice* first) {
      for (ChangeNotice* at = first; at != nullptr; at = at->next)
        SignalChangeNotice(at);
    });
    return;
  }
  for (const std::string& file : batch.signalling) {
    const KnownFile* known = state->files.Find(file);
    std::string held(known != nullptr ? known->Name() : std::string_view());
    const KnownFile* read = LoadFile(state, file);
    std::string_view holds = read != nullptr ? read->Name() : std::string_view(held);
    SignalPrinter(state, held);
    if (holds != held) SignalPrinter(state, holds);
  }
}

void Apply(SpoolDirState* state, const Batch& batch) {
  uint64_t now = ++state->changes;
  if (batch.everything) {
    state->everythingChangedAt = now;
    state->files.ForEach([](KnownFile* file) { file->set_fresh(false); });
  }
  if (batch.list) state->listChangedAt = now;
  if (batch.rewatch) WatchPrintersDir(state);
  // A file not known yet is read when it is first looked up.
  for (const std::string& file : batch.changed) {
    if (KnownFile* known = state->files.Find(file)) known->set_fresh(false);
  }
  SignalChanges(state, batch);
}

// Keeps errno, which tells why a watch could not be made.
void DestroyState(SpoolDirState* state) {
  int error = errno;
  if (state->fd >= 0) close(state->fd);
  state->files.ForEach(KnownFile::Delete);
  delete state;
  errno = error;
}

SpoolDirState* StartState(const std::string& dir) {
  auto* state = new (std::nothrow) SpoolDirState;
  if (state == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  state->dir = dir;
  state->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state->fd >= 0) {
    state->topWatch = inotify_add_watch(state->fd, dir.c_str(), kWatchMask | IN_ONLYDIR);
  }
  if (state->topWatch < 0) {
    DestroyState(state);
    return nullptr;
  }
  WatchPrintersDir(state);
  state->seesAll = SeesEveryChange(dir);
  return state;
}

// Under the registry's lock: gives the state to drop, if its last reference went.
SpoolDirState* Unreference(SpoolDirState* state) {
  if (--state->references != 0) return nullptr;
  auto found = registry.states.find(state->dir);
  if (found != registry.states.end() && found->second == state) registry.states.erase(found);
  return state;
}

// Under the registry's lock: the directory's usable state; a blind one stays
// with its notifications but no longer stands for the directory.
SpoolDirState* FindOrStart(const std::string& dir, SpoolDirState** dropped) {
  auto found = registry.states.find(dir);
  SpoolDirState* state = found != registry.states.end() ? found->second : nullptr;
  if (state != nullptr && state->blind.load()) {
    registry.states.erase(found);
    if (registry.kept == state) {
      registry.kept = nullptr;
      *dropped = Unreference(state);
    }
    state = nullptr;
  }
  if (state == nullptr) {
    state = StartState(dir);
    if (state != nullptr) registry.states.emplace(dir, state);
  }
  return state;
}

// Regular files with one name only: a change through a link elsewhere is not
// reported here. A missing file is stable too: its arrival is reported.
bool IsStable(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

}  // namespace

SpoolDirState* AcquireDirState(const std::string& dir) {
  SpoolDirState* dropped[2] = {nullptr, nullptr};
  SpoolDirState* state;
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    state = FindOrStart(dir, &dropped[0]);
    if (state != nullptr) {
      ++state->references;
      if (registry.kept != state) {
        ++state->references;
        if (registry.kept != nullptr) dropped[1] = Unreference(registry.kept);
        registry.kept = state;
      }
    }
  }
  // Destroyed outside the registry's lock, which it need not hold.
  int error = errno;
  for (SpoolDirState* old : dropped) {
    if (old != nullptr) DestroyState(old);
  }
  errno = error;
  return state;
}

void ReleaseDirState(SpoolDirState* state) {
  SpoolDirState* dropped;
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    dropped = Unreference(state);
  }
  if (dropped != nullptr) DestroyState(dropped);
}

void PumpSpoolChanges(plat::posix::ReadySource* source) {
  auto* state = static_cast<SpoolDirState*>(source);
  std::lock_guard<std::mutex> hold(state->lock);
  TakeInChanges(state);
}

void TakeInChanges(SpoolDirState* state) {
  alignas(inotify_event) char buffer[16384];
  Batch batch;
  bool any = false;
  for (ssize_t n; (n = read(state->fd, buffer, sizeof buffer)) > 0;) {
    any = true;
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      Classify(state, *event, &batch);
      at += sizeof(inotify_event) + event->len;
    }
  }
  if (any) Apply(state, batch);
}

KnownFile* LoadFile(SpoolDirState* state, const std::string& fileName) {
  KnownFile* file = state->files.Find(fileName);
  if (file != nullptr && file->fresh()) return file;
  if (file == nullptr) {
    file = KnownFile::New(fileName);
    if (file == nullptr) return nullptr;
    if (!state->files.Insert(file)) {
      KnownFile::Delete(file);
      return nullptr;
    }
  }
  std::string path = PrinterFilePath(state->dir, fileName);
  // Looked at before the read: a link made after it is a change, reported.
  bool stable = state->seesAll && !state->blind.load() && IsStable(path);
  PrinterEntry record;
  bool named = ReadPrinterFile(path, &record);
  KnownFile* read = file->Holding(named ? &record : nullptr);
  if (read == nullptr) {
    file->set_fresh(false);  // what it holds is no longer known
    return nullptr;
  }
  read->set_fresh(stable);
  state->files.Replace(read);
  if (read->listAt() != 0) state->list[read->listAt() - 1] = read;
  KnownFile::Delete(file);
  return read;
}

size_t KnownFile::TextsAt() {
  return offsetof(KnownFile, flags_) + sizeof flags_;
}

KnownFile* KnownFile::Make(std::string_view fileName, const PrinterEntry* printer) {
  bool own = printer != nullptr && PrinterFileName(printer->name) == fileName;
  size_t texts = fileName.size();
  if (printer != nullptr) {
    texts += (own ? 0 : printer->name.size()) + printer->driver.size() + printer->port.size();
  }
  void* block = ::operator new(std::max(sizeof(KnownFile), TextsAt() + texts), std::nothrow);
  if (block == nullptr) return nullptr;
  auto* file = new (block) KnownFile;
  char* at = reinterpret_cast<char*>(file) + TextsAt();
  file->fileNameSize_ = static_cast<uint32_t>(fileName.size());
  at += fileName.copy(at, fileName.size());
  if (printer == nullptr) return file;
  file->driverAt_ = own ? 0 : static_cast<uint32_t>(printer->name.size());
  file->portAt_ = file->driverAt_ + static_cast<uint32_t>(printer->driver.size());
  file->end_ = file->portAt_ + static_cast<uint32_t>(printer->port.size());
  if (!own) at += printer->name.copy(at, printer->name.size());
  at += printer->driver.copy(at, printer->driver.size());
  printer->port.copy(at, printer->port.size());
  file->attributes_ = printer->attributes;
  file->status_ = printer->status;
  file->jobs_ = printer->jobs;
  file->Set(kNamed, true);
  file->Set(kOwnName, own);
  file->Set(kOpenFails, printer->openFails);
  file->Set(kGetPrinterFails, printer->getPrinterFails);
  file->Set(kNotifyFails, printer->notifyFails);
  return file;
}

KnownFile* KnownFile::New(std::string_view fileName) {
  return Make(fileName, nullptr);
}

KnownFile* KnownFile::Holding(const PrinterEntry* printer) const {
  KnownFile* file = Make(FileName(), printer);
  if (file == nullptr) return nullptr;
  file->listAt_ = listAt_;
  return file;
}

void KnownFile::Delete(KnownFile* file) {
  file->~KnownFile();
  ::operator delete(file);
}

std::string_view KnownFile::Name() const {
  if (Has(kOwnName)) return FileName().substr(0, fileNameSize_ - kPrinterFileEnd.size());
  return {Texts() + fileNameSize_, driverAt_};
}

PrinterEntry KnownFile::Entry(std::string path) const {
  PrinterEntry entry;
  const char* texts = Texts() + fileNameSize_;
  entry.name = Name();
  entry.driver.assign(texts + driverAt_, portAt_ - driverAt_);
  entry.port.assign(texts + portAt_, end_ - portAt_);
  entry.attributes = attributes_;
  entry.status = status_;
  entry.jobs = jobs_;
  entry.path = std::move(path);
  entry.openFails = Has(kOpenFails);
  entry.getPrinterFails = Has(kGetPrinterFails);
  entry.notifyFails = Has(kNotifyFails);
  return entry;
}

}  // namespace plat::spool::posix

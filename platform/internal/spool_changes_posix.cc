#include "platform/internal/spool_changes_posix.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/internal/change_notice_posix.h"
#include "platform/internal/spool_dir_posix.h"
#include "platform/internal/spool_state_posix.h"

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

void WatchPrintersDir(SpoolDirState* state) {
  state->printersWatch =
      inotify_add_watch(state->fd, (state->dir + "/printers").c_str(), kWatchMask | IN_ONLYDIR);
}

void AddOnce(std::vector<std::string>* names, const std::string& name) {
  if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

void AllChanged(ChangeBatch* batch) {
  batch->everything = batch->list = batch->signalAll = true;
}

void ClassifyTop(const inotify_event& event, std::string_view name, ChangeBatch* batch) {
  if (name.empty()) {
    AllChanged(batch);
    if (event.mask & kGoneMask) batch->blind = true;
  } else if (name == "printers") {
    AllChanged(batch);
    batch->rewatch = true;
  } else if (name == "default" && (event.mask & kSignalMask)) {
    batch->signalAll = true;
  }
}

void ClassifyPrinters(const inotify_event& event, std::string_view name, ChangeBatch* batch) {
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

void SignalPrinter(SpoolDirState* state, std::string_view printer) {
  if (printer.empty()) return;
  for (ChangeNotice* at = state->notices.Find(printer); at != nullptr; at = at->next)
    SignalChangeNotice(at);
}

// Signals the printers a changed file held and holds now, reading it for that
// (the read then serves the spooler's next lookup of it). The signals follow the
// read, so that a woken watcher finds the file read rather than waiting for the
// lock while it is.
void SignalChanges(SpoolDirState* state, const ChangeBatch& batch) {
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

void Apply(SpoolDirState* state, const ChangeBatch& batch) {
  if (batch.blind) state->blind.store(true);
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

}  // namespace

void Classify(const inotify_event& event, int topWatch, int printersWatch, ChangeBatch* batch) {
  std::string_view name(event.name, event.len > 0 ? strnlen(event.name, event.len) : 0);
  if (event.mask & IN_Q_OVERFLOW) {
    AllChanged(batch);
  } else if (event.wd == topWatch) {
    ClassifyTop(event, name, batch);
  } else if (event.wd == printersWatch) {
    ClassifyPrinters(event, name, batch);
  }
}

bool StartWatching(SpoolDirState* state) {
  state->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state->fd >= 0) {
    state->topWatch = inotify_add_watch(state->fd, state->dir.c_str(), kWatchMask | IN_ONLYDIR);
  }
  if (state->topWatch < 0) return false;
  WatchPrintersDir(state);
  return true;
}

bool SeesEveryChange(const std::string& dir) {
  struct statfs info;
  if (statfs(dir.c_str(), &info) != 0) return false;
  return std::find(std::begin(kLocalFileSystems), std::end(kLocalFileSystems),
                   static_cast<long>(info.f_type)) != std::end(kLocalFileSystems);
}

void PumpSpoolChanges(plat::posix::ReadySource* source) {
  auto* state = static_cast<SpoolDirState*>(source);
  std::lock_guard<std::mutex> hold(state->lock);
  TakeInChanges(state);
}

void TakeInChanges(SpoolDirState* state) {
  alignas(inotify_event) char buffer[16384];
  ChangeBatch batch;
  bool any = false;
  for (ssize_t n; (n = read(state->fd, buffer, sizeof buffer)) > 0;) {
    any = true;
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      Classify(*event, state->topWatch, state->printersWatch, &batch);
      at += sizeof(inotify_event) + event->len;
    }
  }
  if (any) Apply(state, batch);
}

}  // namespace plat::spool::posix

#include "platform/internal/spool_state_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

#include "platform/internal/spool_changes_posix.h"
#include "platform/internal/spool_dir_posix.h"

namespace plat::spool::posix {
namespace {

// Keeps errno, which tells why a watch could not be made.
struct StateDelete {
  void operator()(SpoolDirState* state) const {
    int error = errno;
    delete state;
    errno = error;
  }
};
using StateOwner = std::unique_ptr<SpoolDirState, StateDelete>;

struct Registry {
  std::mutex lock;
  // Each holds a reference of its state.
  std::unordered_map<std::string, SpoolDirState*> states;
  SpoolDirState* kept = nullptr;
};
// Never destroyed: other threads may still call in while the program ends.
Registry& registry = *new Registry;

StateOwner StartState(const std::string& dir) {
  StateOwner state(new (std::nothrow) SpoolDirState);
  if (state == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  state->dir = dir;
  if (!StartWatching(state.get())) return nullptr;
  state->seesAll = SeesEveryChange(dir);
  return state;
}

// Under the registry's lock: gives the state to drop, if its last reference went.
StateOwner Unreference(SpoolDirState* state) {
  if (--state->references != 0) return nullptr;
  auto found = registry.states.find(state->dir);
  if (found != registry.states.end() && found->second == state) registry.states.erase(found);
  return StateOwner(state);
}

// Under the registry's lock: the directory's usable state; a blind one stays
// with its notifications but no longer stands for the directory.
SpoolDirState* FindOrStart(const std::string& dir, StateOwner* dropped) {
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
    StateOwner started = StartState(dir);
    if (started != nullptr) registry.states.emplace(dir, started.get());
    state = started.release();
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

SpoolDirState::~SpoolDirState() {
  if (fd >= 0) close(fd);
  files.ForEach(KnownFile::Delete);
}

SpoolDirState* AcquireDirState(const std::string& dir) {
  // Destroyed outside the registry's lock, which they need not hold.
  StateOwner dropped[2];
  std::lock_guard<std::mutex> hold(registry.lock);
  SpoolDirState* state = FindOrStart(dir, &dropped[0]);
  if (state != nullptr) {
    ++state->references;
    if (registry.kept != state) {
      ++state->references;
      if (registry.kept != nullptr) dropped[1] = Unreference(registry.kept);
      registry.kept = state;
    }
  }
  return state;
}

void ReleaseDirState(SpoolDirState* state) {
  StateOwner dropped;
  std::lock_guard<std::mutex> hold(registry.lock);
  dropped = Unreference(state);
}

KnownFile* AddFile(SpoolDirState* state, std::string_view fileName) {
  KnownFileOwner file = KnownFile::New(fileName);
  if (file == nullptr || !state->files.Insert(file.get())) return nullptr;
  return file.release();
}

KnownFile* LoadFile(SpoolDirState* state, const std::string& fileName) {
  KnownFile* file = state->files.Find(fileName);
  if (file != nullptr && file->fresh()) return file;
  if (file == nullptr) {
    file = AddFile(state, fileName);
    if (file == nullptr) return nullptr;
  }
  std::string path = PrinterFilePath(state->dir, fileName);
  // Looked at before the read: a link made after it is a change, reported.
  bool stable = state->seesAll && !state->blind.load() && IsStable(path);
  PrinterEntry record;
  bool named = ReadPrinterFile(path, &record);
  KnownFileOwner read = file->Holding(named ? &record : nullptr);
  if (read == nullptr) {
    file->set_fresh(false);  // what it holds is no longer known
    return nullptr;
  }
  read->set_fresh(stable);
  state->files.Replace(read.get());
  if (read->listAt() != 0) state->list[read->listAt() - 1] = read.get();
  KnownFile::Delete(file);
  return read.release();
}

}  // namespace plat::spool::posix

#include "platform/internal/spool_cache_posix.h"

#include "platform/internal/spool_state_posix.h"

namespace plat::spool::posix {
namespace {

bool ListIsFresh(const SpoolDirState& state) {
  return state.listReadAt != 0 && state.listReadAt >= state.listChangedAt &&
         state.listReadAt >= state.everythingChangedAt;
}

// The directory's list, read again unless it is unchanged; false without memory.
bool LoadList(SpoolDirState* state) {
  if (ListIsFresh(*state)) return true;
  std::vector<std::string> names = ListPrinterFiles(state->dir);
  for (KnownFile* file : state->list)
    file->set_listAt(0);
  state->list.clear();
  state->listReadAt = 0;
  std::vector<KnownFile*> list;
  list.reserve(names.size());  // kept for as long as the directory does not change
  for (const std::string& name : names) {
    KnownFile* file = state->files.Find(name);
    if (file == nullptr) file = AddFile(state, name);
    if (file == nullptr) {
      for (KnownFile* listed : list)
        listed->set_listAt(0);
      return false;
    }
    list.push_back(file);
    file->set_listAt(static_cast<uint32_t>(list.size()));
  }
  state->list = std::move(list);
  state->listReadAt = state->seesAll && !state->blind.load() ? state->changes : 0;
  return true;
}

}  // namespace

std::vector<PrinterEntry> CachedPrinters(const std::string& dir) {
  SpoolDirState* state = AcquireDirState(dir);
  if (state == nullptr) return ReadPrinters(dir);
  std::vector<PrinterEntry> printers;
  bool listed;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    TakeInChanges(state);
    listed = LoadList(state);
    for (size_t k = 0; listed && k < state->list.size(); ++k) {
      // Read by name: a read may put the file in a new block.
      std::string name(state->list[k]->FileName());
      const KnownFile* file = LoadFile(state, name);
      if (file == nullptr) {
        listed = false;
      } else if (file->named()) {
        printers.push_back(file->Entry(PrinterFilePath(state->dir, name)));
      }
    }
  }
  ReleaseDirState(state);
  return listed ? printers : ReadPrinters(dir);
}

bool CachedPrinterFile(const std::string& dir, const std::string& fileName, PrinterEntry* printer) {
  SpoolDirState* state = AcquireDirState(dir);
  if (state == nullptr) return ReadPrinterFile(PrinterFilePath(dir, fileName), printer);
  bool known;
  bool named;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    TakeInChanges(state);
    const KnownFile* file = LoadFile(state, fileName);
    known = file != nullptr;
    named = known && file->named();
    if (named) *printer = file->Entry(PrinterFilePath(state->dir, fileName));
  }
  ReleaseDirState(state);
  return known ? named : ReadPrinterFile(PrinterFilePath(dir, fileName), printer);
}

}  // namespace plat::spool::posix

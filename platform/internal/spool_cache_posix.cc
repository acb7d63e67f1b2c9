#include "platform/internal/spool_cache_posix.h"

#include "platform/internal/spool_state_posix.h"

namespace plat::spool::posix {
namespace {

bool ListIsFresh(const SpoolDirState& state) {
  return state.listReadAt != 0 && state.listReadAt >= state.listChangedAt &&
         state.listReadAt >= state.everythingChangedAt;
}

const std::vector<std::string>& LoadList(SpoolDirState* state) {
  if (ListIsFresh(*state)) return state->list;
  state->list = ListPrinterFiles(state->dir);
  state->list.shrink_to_fit();  // kept for as long as the directory does not change
  state->listReadAt = state->seesAll && !state->blind.load() ? state->changes : 0;
  return state->list;
}

}  // namespace

std::vector<PrinterEntry> CachedPrinters(const std::string& dir) {
  SpoolDirState* state = AcquireDirState(dir);
  if (state == nullptr) return ReadPrinters(dir);
  std::vector<PrinterEntry> printers;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    TakeInChanges(state);
    const std::vector<std::string>& names = LoadList(state);
    printers.reserve(names.size());
    for (const std::string& name : names) {
      const KnownFile& file = LoadFile(state, name);
      if (!file.named) continue;
      printers.push_back(file.record.Entry(PrinterFilePath(state->dir, name)));
    }
  }
  ReleaseDirState(state);
  return printers;
}

bool CachedPrinterFile(const std::string& dir, const std::string& fileName, PrinterEntry* printer) {
  SpoolDirState* state = AcquireDirState(dir);
  if (state == nullptr) return ReadPrinterFile(PrinterFilePath(dir, fileName), printer);
  bool named;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    TakeInChanges(state);
    const KnownFile& file = LoadFile(state, fileName);
    named = file.named;
    if (named) *printer = file.record.Entry(PrinterFilePath(state->dir, fileName));
  }
  ReleaseDirState(state);
  return named;
}

}  // namespace plat::spool::posix

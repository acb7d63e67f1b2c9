#include "platform/internal/spool_watch_posix.h"

#include <algorithm>
#include <cerrno>

#include "platform/internal/change_notice_posix.h"
#include "platform/internal/spool_state_posix.h"

namespace plat::spool::posix {
namespace {

void Forget(std::vector<ChangeNotice*>* list, ChangeNotice* notice) {
  auto found = std::find(list->begin(), list->end(), notice);
  if (found != list->end()) list->erase(found);
}

// Takes the notice off its directory, which it holds a reference of.
void DetachNotice(ChangeNotice* notice) {
  auto* state = static_cast<SpoolDirState*>(notice->source);
  {
    std::lock_guard<std::mutex> hold(state->lock);
    Forget(&state->notifications, notice);
    auto named = state->byPrinter.find(notice->printer);
    if (named != state->byPrinter.end()) {
      Forget(&named->second, notice);
      if (named->second.empty()) state->byPrinter.erase(named);
    }
  }
  ReleaseDirState(state);
}

}  // namespace

ChangeNotification NewSpoolNotification(const std::string& dir, const std::string& printerName,
                                        uint32_t filter) {
  SpoolDirState* state = AcquireDirState(dir);
  if (state == nullptr) {
    SetLastError(errno == ENOENT ? kErrorPathNotFound : kErrorNotEnoughMemory);
    return kInvalidHandle<ChangeNotification>;
  }
  ChangeNotice* notice = NewChangeNotice(filter, printerName);
  if (notice == nullptr) {
    ReleaseDirState(state);
    return kInvalidHandle<ChangeNotification>;
  }
  notice->source = state;
  notice->detach = DetachNotice;
  std::lock_guard<std::mutex> hold(state->lock);
  // Changes made before now belong to the notifications that exist already.
  TakeInChanges(state);
  state->notifications.push_back(notice);
  state->byPrinter[printerName].push_back(notice);
  return NoticeHandle(notice);
}

}  // namespace plat::spool::posix

#include "platform/internal/spool_watch_posix.h"

#include <algorithm>
#include <cerrno>

#include "platform/internal/change_notice_posix.h"
#include "platform/internal/spool_state_posix.h"

namespace plat::spool::posix {
namespace {

// Their order does not count, so the last takes the place of the one that goes.
void Forget(std::vector<ChangeNotice*>* list, ChangeNotice* notice) {
  auto found = std::find(list->begin(), list->end(), notice);
  if (found == list->end()) return;
  *found = list->back();
  list->pop_back();
}

// Takes the notice off its directory, which it holds a reference of.
void DetachNotice(ChangeNotice* notice) {
  auto* state = static_cast<SpoolDirState*>(notice->source);
  {
    std::lock_guard<std::mutex> hold(state->lock);
    Forget(&state->notifications, notice);
    auto [first, last] = state->byPrinter.equal_range(notice->printer);
    for (auto at = first; at != last; ++at) {
      if (at->second != notice) continue;
      state->byPrinter.erase(at);
      break;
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
  state->byPrinter.emplace(notice->printer, notice);
  return NoticeHandle(notice);
}

}  // namespace plat::spool::posix

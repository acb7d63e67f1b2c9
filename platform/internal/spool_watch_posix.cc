#include "platform/internal/spool_watch_posix.h"

#include <cerrno>
#include <utility>

#include "platform/internal/change_notice_posix.h"
#include "platform/internal/spool_state_posix.h"

namespace plat::spool::posix {
namespace {

// With the state's lock held: false without memory.
bool Remember(SpoolDirState* state, ChangeNotice* notice) {
  ChangeNotice* first = state->notices.Find(notice->printer());
  if (first == nullptr) return state->notices.Insert(notice);
  notice->next = first->next;
  first->next = notice;
  return true;
}

}  // namespace

void DetachSpoolNotice(NoticeSource* source, ChangeNotice* notice) {
  auto* state = static_cast<SpoolDirState*>(source);
  {
    std::lock_guard<std::mutex> hold(state->lock);
    ChangeNotice* first = state->notices.Find(notice->printer());
    if (first == notice && notice->next != nullptr) {
      state->notices.Replace(notice->next);
    } else if (first == notice) {
      state->notices.Erase(notice->printer());
    } else {
      for (ChangeNotice* at = first; at != nullptr; at = at->next) {
        if (at->next != notice) continue;
        at->next = notice->next;
        break;
      }
    }
  }
  ReleaseDirState(state);
}

ChangeNotification NewSpoolNotification(const std::string& dir, const std::string& printerName,
                                        uint32_t filter) {
  SpoolDirState* state = AcquireDirState(dir);
  if (state == nullptr) {
    SetLastError(errno == ENOENT ? kErrorPathNotFound : kErrorNotEnoughMemory);
    return kInvalidHandle<ChangeNotification>;
  }
  ChangeNoticeOwner notice = NewChangeNotice(filter, printerName);
  if (notice == nullptr) {
    ReleaseDirState(state);
    return kInvalidHandle<ChangeNotification>;
  }
  bool remembered;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // Changes made before now belong to the notifications that exist already.
    TakeInChanges(state);
    notice->source = state;
    remembered = Remember(state, notice.get());
  }
  if (!remembered) {
    notice.reset();
    ReleaseDirState(state);
    SetLastError(kErrorNotEnoughMemory);
    return kInvalidHandle<ChangeNotification>;
  }
  return HandOut(std::move(notice));
}

}  // namespace plat::spool::posix

#include "platform/internal/spool_watch_posix.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/internal/handle_posix.h"
#include "platform/internal/spool_state_posix.h"

namespace plat::spool::posix {
namespace {

using plat::posix::HandleObject;
using plat::posix::HandleOps;
using plat::posix::ReadyGroup;

SpoolNotification* Of(HandleObject* object) {
  return reinterpret_cast<SpoolNotification*>(object);
}

// No descriptor of its own: waits read the flag through the group.
void NotificationPollTarget(HandleObject*, int* fd, short* events) {
  *fd = -1;
  *events = 0;
}

// A wait leaves the notification signalled: only re-arming resets it.
bool NotificationTake(HandleObject* object) {
  return Of(object)->signalled.load();
}

ReadyGroup* NotificationGroup(HandleObject* object) {
  return &Of(object)->state->group;
}

void Forget(std::vector<SpoolNotification*>* list, SpoolNotification* notification) {
  auto found = std::find(list->begin(), list->end(), notification);
  if (found != list->end()) list->erase(found);
}

void NotificationDestroy(HandleObject* object) {
  SpoolNotification* notification = Of(object);
  SpoolDirState* state = notification->state;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    Forget(&state->notifications, notification);
    auto named = state->byPrinter.find(notification->printer);
    if (named != state->byPrinter.end()) {
      Forget(&named->second, notification);
      if (named->second.empty()) state->byPrinter.erase(named);
    }
  }
  ReleaseDirState(state);
  delete notification;
}

const HandleOps kNotificationOps = {NotificationPollTarget, NotificationTake, NotificationDestroy,
                                    NotificationGroup};

SpoolNotification* AsNotification(ChangeNotification handle) {
  return plat::posix::ObjectOfKind<SpoolNotification>(handle, &kNotificationOps);
}

}  // namespace

ChangeNotification NewSpoolNotification(const std::string& dir, const std::string& printerName,
                                        uint32_t filter) {
  SpoolDirState* state = AcquireDirState(dir);
  if (state == nullptr) {
    SetLastError(errno == ENOENT ? kErrorPathNotFound : kErrorNotEnoughMemory);
    return kInvalidHandle<ChangeNotification>;
  }
  auto* notification = new (std::nothrow)
      SpoolNotification{{&kNotificationOps}, state, printerName, filter, {false}};
  if (notification == nullptr) {
    ReleaseDirState(state);
    SetLastError(kErrorNotEnoughMemory);
    return kInvalidHandle<ChangeNotification>;
  }
  std::lock_guard<std::mutex> hold(state->lock);
  // Changes made before now belong to the notifications that exist already.
  TakeInChanges(state);
  state->notifications.push_back(notification);
  state->byPrinter[printerName].push_back(notification);
  return plat::posix::ToHandle<ChangeNotification>(&notification->base);
}

bool RearmSpoolNotification(ChangeNotification handle, uint32_t* changeBits) {
  SpoolNotification* notification = AsNotification(handle);
  if (notification == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  bool signalled = notification->signalled.exchange(false);
  if (changeBits != nullptr) *changeBits = signalled ? notification->filter : 0;
  return true;
}

bool CloseSpoolNotification(ChangeNotification handle) {
  SpoolNotification* notification = AsNotification(handle);
  if (notification == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  NotificationDestroy(&notification->base);
  return true;
}

}  // namespace plat::spool::posix

#include "platform/wait.h"
#include "platform/wait_list.h"

#include <new>

#include "platform/event.h"
#include "platform/internal/wait_posix.h"

namespace plat {

// Prepared once, so that a wait reads what is ready rather than every handle.
struct WaitListObject {
  posix::PreparedHandles prepared;
};

WaitList NewWaitList() {
  return new (std::nothrow) WaitListObject;
}

bool AddToWaitList(WaitList list, Waitable handle) {
  if (list == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return posix::PrepareHandle(&list->prepared, handle);
}

uint32_t WaitListCount(WaitList list) {
  return list != nullptr ? static_cast<uint32_t>(list->prepared.objects.size()) : 0;
}

uint32_t WaitForList(WaitList list, uint32_t first, uint32_t timeoutMs, uint32_t* index) {
  if (list == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  return posix::WaitForPrepared(list->prepared, first, timeoutMs, index);
}

bool CloseWaitList(WaitList list) {
  if (list == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  delete list;
  return true;
}

}  // namespace plat

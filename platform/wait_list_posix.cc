#include "platform/wait_list.h"

#include <new>
#include <vector>

#include "platform/event.h"
#include "platform/internal/wait_posix.h"

namespace plat {

struct WaitListObject {
  std::vector<Waitable> handles;
};

WaitList NewWaitList() {
  return new (std::nothrow) WaitListObject;
}

bool AddToWaitList(WaitList list, Waitable handle) {
  if (list == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  list->handles.push_back(handle);
  return true;
}

uint32_t WaitListCount(WaitList list) {
  return list != nullptr ? static_cast<uint32_t>(list->handles.size()) : 0;
}

uint32_t WaitForList(WaitList list, uint32_t first, uint32_t timeoutMs, uint32_t* index) {
  if (first >= WaitListCount(list) || index == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  uint32_t count = WaitListCount(list) - first;
  uint32_t result = posix::WaitForAny(count, list->handles.data() + first, timeoutMs, index);
  if (result == kWaitObject0) *index += first;
  return result;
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

#include "platform/wait.h"
#include "platform/wait_list.h"

#include <new>
#include <vector>

#include "platform/event.h"
#include "platform/internal/handle_win.h"

namespace plat {
namespace {

// The list's own wait keeps one place for the helpers' ready event, and each
// helper one for its control event.
constexpr uint32_t kDirect = MAXIMUM_WAIT_OBJECTS - 1;
constexpr uint32_t kPerHelper = MAXIMUM_WAIT_OBJECTS - 1;

struct Helper {
  WaitListObject* list;
  uint32_t base;             // the index of its first handle
  HANDLE control = nullptr;  // auto-reset: look at the list's state again
  HANDLE thread = nullptr;
  // Under the list's lock:
  uint64_t kept = 0;  // bits of handles it took that no wait has reported yet
  bool failed = false;
  bool looked = false;  // it has waited on its handles since it was last let go
  bool held = false;
};

uint64_t Bit(uint32_t k) {
  return uint64_t{1} << k;
}

}  // namespace

struct WaitListObject {
  CRITICAL_SECTION lock;
  std::vector<HANDLE> handles;
  std::vector<Helper*> helpers;
  HANDLE ready = nullptr;    // auto-reset: a helper took a handle or failed
  HANDLE allHeld = nullptr;  // auto-reset: every helper holds
  // Under the lock: helpers stop waiting while a wait reads what they keep.
  bool hold = false;
  uint32_t holding = 0;
  bool stopping = false;
  // Held since a wait reported what they kept: the caller has not waited since,
  // so a handle it is still handling is not taken again at once.
  bool atRest = false;
};

namespace {

class ListLock {
 public:
  explicit ListLock(WaitListObject* list) : lock_(&list->lock) { ::EnterCriticalSection(lock_); }
  ~ListLock() { ::LeaveCriticalSection(lock_); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

// Under the lock: the helper's handles it does not keep, then its control event.
uint32_t HelperWaitList(const Helper& helper, HANDLE* wait, uint32_t* index) {
  const std::vector<HANDLE>& handles = helper.list->handles;
  uint32_t end = helper.base + kPerHelper;
  if (end > handles.size()) end = static_cast<uint32_t>(handles.size());
  uint32_t n = 0;
  for (uint32_t i = helper.base; i < end; ++i) {
    if (helper.kept & Bit(i - helper.base)) continue;
    index[n] = i;
    wait[n++] = handles[i];
  }
  wait[n] = helper.control;
  return n;
}

// Under the lock: stays put until the list's state changes, saying when it holds.
void Park(Helper* helper) {
  WaitListObject* list = helper->list;
  if (list->hold && !helper->held) {
    helper->held = true;
    if (++list->holding == list->helpers.size()) ::SetEvent(list->allHeld);
  }
  ::LeaveCriticalSection(&list->lock);
  ::WaitForSingleObject(helper->control, INFINITE);
  ::EnterCriticalSection(&list->lock);
}

DWORD WINAPI HelperMain(void* argument) {
  auto* helper = static_cast<Helper*>(argument);
  WaitListObject* list = helper->list;
  HANDLE wait[MAXIMUM_WAIT_OBJECTS];
  uint32_t index[kPerHelper];
  ListLock hold(list);
  while (!list->stopping) {
    // A hold is answered only after one look at the handles since the helper
    // was let go, so that what it keeps is the state at the hold.
    if ((list->hold && helper->looked) || helper->failed) {
      Park(helper);
      continue;
    }
    uint32_t n = HelperWaitList(*helper, wait, index);
    // Under a hold only a look: its control event may have been taken already.
    DWORD timeout = list->hold ? 0 : INFINITE;
    ::LeaveCriticalSection(&list->lock);
    DWORD result = ::WaitForMultipleObjects(n + 1, wait, FALSE, timeout);
    ::EnterCriticalSection(&list->lock);
    helper->looked = true;
    if (result < WAIT_OBJECT_0 + n) {
      helper->kept |= Bit(index[result - WAIT_OBJECT_0] - helper->base);
    } else if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + n) {
      helper->kept |= Bit(index[result - WAIT_ABANDONED_0] - helper->base);
    } else if (result == WAIT_FAILED) {
      helper->failed = true;
    } else {
      continue;  // its control event, or nothing at a look
    }
    ::SetEvent(list->ready);
  }
  return 0;
}

// Every helper stops waiting: what they keep is then all the list knows of
// their handles.
void HoldHelpers(WaitListObject* list) {
  {
    ListLock hold(list);
    list->hold = true;
    list->holding = 0;
    // A helper started while the others rested may have counted itself since.
    ::ResetEvent(list->allHeld);
    for (Helper* helper : list->helpers)
      helper->held = false;
  }
  for (Helper* helper : list->helpers)
    ::SetEvent(helper->control);
  ::WaitForSingleObject(list->allHeld, INFINITE);
}

void ResumeHelpers(WaitListObject* list) {
  {
    ListLock hold(list);
    list->hold = false;
    list->atRest = false;
    for (Helper* helper : list->helpers)
      helper->looked = false;
  }
  for (Helper* helper : list->helpers)
    ::SetEvent(helper->control);
}

// Under the lock, helpers held: the lowest kept index at or above first.
uint32_t TakeKept(WaitListObject* list, uint32_t first, uint32_t* index) {
  for (Helper* helper : list->helpers) {
    if (helper->base + kPerHelper <= first) continue;
    if (helper->failed) {
      ::SetLastError(ERROR_INVALID_HANDLE);
      return kWaitFailed;
    }
    uint64_t bits = helper->kept;
    if (first > helper->base) bits &= ~(Bit(first - helper->base) - 1);
    if (bits == 0) continue;
    uint32_t k = 0;
    while ((bits & Bit(k)) == 0)
      ++k;
    helper->kept &= ~Bit(k);
    *index = helper->base + k;
    return kWaitObject0;
  }
  return kWaitTimeout;
}

uint32_t DirectCount(const WaitListObject& list, uint32_t first) {
  uint32_t end =
      list.handles.size() < kDirect ? static_cast<uint32_t>(list.handles.size()) : kDirect;
  return first < end ? end - first : 0;
}

// One look at everything at or above first, without waiting. What the helpers
// found is reported with them held; else they are let go to wait on.
uint32_t LookOnce(WaitListObject* list, uint32_t first, uint32_t* index) {
  uint32_t direct = DirectCount(*list, first);
  if (direct > 0) {
    DWORD result = ::WaitForMultipleObjects(direct, &list->handles[first], FALSE, 0);
    if (result < WAIT_OBJECT_0 + direct) {
      *index = first + (result - WAIT_OBJECT_0);
      return kWaitObject0;
    }
    if (result == WAIT_FAILED) return kWaitFailed;
  }
  if (list->atRest) ResumeHelpers(list);
  HoldHelpers(list);
  uint32_t found;
  {
    ListLock hold(list);
    found = TakeKept(list, first, index);
    list->atRest = found != kWaitTimeout;
  }
  if (found == kWaitTimeout) ResumeHelpers(list);
  return found;
}

// Waits on the list's own handles and the helpers' ready event.
uint32_t WaitWithHelpers(WaitListObject* list, uint32_t first, uint32_t timeoutMs,
                         uint32_t* index) {
  const ULONGLONG start = ::GetTickCount64();
  HANDLE wait[MAXIMUM_WAIT_OBJECTS];
  for (;;) {
    uint32_t found = LookOnce(list, first, index);
    if (found != kWaitTimeout) return found;
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      ULONGLONG spent = ::GetTickCount64() - start;
      if (spent >= timeoutMs) return kWaitTimeout;
      left = static_cast<DWORD>(timeoutMs - spent);
    }
    uint32_t direct = DirectCount(*list, first);
    for (uint32_t i = 0; i < direct; ++i)
      wait[i] = list->handles[first + i];
    wait[direct] = list->ready;
    DWORD result = ::WaitForMultipleObjects(direct + 1, wait, FALSE, left);
    if (result < WAIT_OBJECT_0 + direct) {
      *index = first + (result - WAIT_OBJECT_0);
      return kWaitObject0;
    }
    if (result == WAIT_TIMEOUT) return kWaitTimeout;
    if (result != WAIT_OBJECT_0 + direct) return kWaitFailed;
  }
}

bool StartHelper(WaitListObject* list) {
  if (list->ready == nullptr) {
    list->ready = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    list->allHeld = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (list->ready == nullptr || list->allHeld == nullptr) return false;
  }
  auto base = static_cast<uint32_t>(kDirect + list->helpers.size() * kPerHelper);
  auto* helper = new (std::nothrow) Helper{list, base};
  if (helper == nullptr) return false;
  helper->control = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (helper->control != nullptr) {
    helper->thread = ::CreateThread(nullptr, 0, HelperMain, helper, 0, nullptr);
  }
  if (helper->thread == nullptr) {
    if (helper->control != nullptr) ::CloseHandle(helper->control);
    delete helper;
    return false;
  }
  ListLock hold(list);
  list->helpers.push_back(helper);
  return true;
}

void StopHelpers(WaitListObject* list) {
  {
    ListLock hold(list);
    list->stopping = true;
  }
  for (Helper* helper : list->helpers) {
    ::SetEvent(helper->control);
    ::WaitForSingleObject(helper->thread, INFINITE);
    ::CloseHandle(helper->thread);
    ::CloseHandle(helper->control);
    // What no wait reported is given back; for handles other than events the
    // call fails and changes nothing (waiting did not change them either).
    for (uint32_t k = 0; k < kPerHelper; ++k) {
      if (helper->kept & Bit(k)) ::SetEvent(list->handles[helper->base + k]);
    }
    delete helper;
  }
  list->helpers.clear();
}

}  // namespace

WaitList NewWaitList() {
  auto* list = new (std::nothrow) WaitListObject;
  if (list != nullptr) ::InitializeCriticalSection(&list->lock);
  return list;
}

bool AddToWaitList(WaitList list, Waitable handle) {
  if (list == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  {
    ListLock hold(list);
    list->handles.push_back(win::ToSystem(handle));
  }
  auto index = static_cast<uint32_t>(list->handles.size() - 1);
  if (index < kDirect) return true;
  uint32_t helper = (index - kDirect) / kPerHelper;
  if (helper < list->helpers.size()) {
    ::SetEvent(list->helpers[helper]->control);
    return true;
  }
  if (StartHelper(list)) return true;
  ListLock hold(list);
  list->handles.pop_back();
  ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

uint32_t WaitListCount(WaitList list) {
  return list != nullptr ? static_cast<uint32_t>(list->handles.size()) : 0;
}

uint32_t WaitForList(WaitList list, uint32_t first, uint32_t timeoutMs, uint32_t* index) {
  if (first >= WaitListCount(list) || index == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return kWaitFailed;
  }
  if (!list->helpers.empty()) return WaitWithHelpers(list, first, timeoutMs, index);
  auto count = static_cast<DWORD>(list->handles.size() - first);
  DWORD result = ::WaitForMultipleObjects(count, &list->handles[first], FALSE, timeoutMs);
  if (result >= WAIT_OBJECT_0 + count) return result == WAIT_TIMEOUT ? kWaitTimeout : kWaitFailed;
  *index = first + (result - WAIT_OBJECT_0);
  return kWaitObject0;
}

bool CloseWaitList(WaitList list) {
  if (list == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  StopHelpers(list);
  if (list->ready != nullptr) ::CloseHandle(list->ready);
  if (list->allHeld != nullptr) ::CloseHandle(list->allHeld);
  ::DeleteCriticalSection(&list->lock);
  delete list;
  return true;
}

}  // namespace plat

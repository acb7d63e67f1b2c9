#include "platform/thread.h"

#include "platform/internal/handle_win.h"

#include <new>

namespace plat {
namespace {

struct ThreadStart {
  ThreadFunction function;
  void* argument;
};

// Our thread functions use the C calling convention; the system calls WINAPI.
DWORD WINAPI ThreadTrampoline(LPVOID parameter) {
  ThreadStart start = *static_cast<ThreadStart*>(parameter);
  delete static_cast<ThreadStart*>(parameter);
  return start.function(start.argument);
}

}  // namespace

static_assert(kStillActive == STILL_ACTIVE);

Thread StartThread(ThreadFunction function, void* argument) {
  auto* start = new (std::nothrow) ThreadStart{function, argument};
  if (start == nullptr) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE thread = ::CreateThread(nullptr, 0, ThreadTrampoline, start, 0, nullptr);
  if (thread == nullptr) delete start;
  return win::FromSystem<Thread>(thread);
}

bool ThreadExitCode(Thread thread, uint32_t* exitCode) {
  DWORD code = 0;
  if (!::GetExitCodeThread(win::ToSystem(thread), &code)) return false;
  *exitCode = code;
  return true;
}

Lock::Lock() {
  static_assert(sizeof(CRITICAL_SECTION) <= sizeof storage_);
  static_assert(alignof(CRITICAL_SECTION) <= alignof(Lock));
  ::InitializeCriticalSection(new (storage_) CRITICAL_SECTION);
}
Lock::~Lock() {
  ::DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
void Lock::Acquire() {
  ::EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
void Lock::Release() {
  ::LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

}  // namespace plat

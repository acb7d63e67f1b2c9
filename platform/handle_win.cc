#include "platform/internal/handle_win.h"

namespace plat {
namespace {

bool CloseSystemHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return ::CloseHandle(handle) != 0;
}

}  // namespace

bool CloseHandle(Event event) {
  return CloseSystemHandle(win::ToSystem(event));
}
bool CloseHandle(Thread thread) {
  return CloseSystemHandle(win::ToSystem(thread));
}
bool CloseHandle(Process process) {
  return CloseSystemHandle(win::ToSystem(process));
}
bool CloseHandle(ModuleWaitable wrapper) {
  return CloseSystemHandle(win::ToSystem(wrapper));
}

uint32_t GetLastError() {
  return ::GetLastError();
}
void SetLastError(uint32_t code) {
  ::SetLastError(code);
}

}  // namespace plat

#include "platform/handle.h"

#include <windows.h>

namespace plat {

bool CloseHandle(Handle handle) {
  if (handle == nullptr || handle == kInvalidHandle) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return ::CloseHandle(handle) != 0;
}

uint32_t GetLastError() {
  return ::GetLastError();
}
void SetLastError(uint32_t code) {
  ::SetLastError(code);
}

}  // namespace plat

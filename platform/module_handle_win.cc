#include "platform/module_handle.h"

#include <windows.h>

namespace plat {

bool IsModuleHandleValue(intptr_t value) {
  return value != 0;
}

Handle WrapModuleHandle(intptr_t value) {
  if (value <= 0) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A duplicate, so closing the wrapper leaves the module's handle alone.
  HANDLE copy = nullptr;
  HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, reinterpret_cast<HANDLE>(value), self, &copy, SYNCHRONIZE, FALSE, 0)) {
    return nullptr;
  }
  return copy;
}

}  // namespace plat

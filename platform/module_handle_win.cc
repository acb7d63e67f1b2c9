#include "platform/module_handle.h"

#include "platform/internal/handle_win.h"

namespace plat {

bool IsModuleHandleValue(intptr_t value) {
  return value != 0;
}

ModuleWaitable WrapModuleHandle(intptr_t value) {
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
  return win::FromSystem<ModuleWaitable>(copy);
}

}  // namespace plat

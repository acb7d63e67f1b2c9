#include "platform/module_handle.h"

namespace plat {

Handle WaitableFromModuleValue(intptr_t value) {
  if (value == 0 || value == -1) return nullptr;
  return reinterpret_cast<Handle>(value);
}

// The module's handle is never closed by the program.
void ReleaseModuleWaitable(Handle) {}

}  // namespace plat

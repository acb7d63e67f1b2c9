// Internal to the Windows implementations of the system layer: each handle kind
// of the layer carries the system's own handle, converted here at the boundary.
#pragma once

#include <windows.h>

#include "platform/handle.h"

namespace plat::win {

// The system's handle (HANDLE, HKEY, HMODULE, HWND ...) behind a handle of the layer.
template <class System = HANDLE, class H>
System ToSystem(H handle) {
  return reinterpret_cast<System>(handle);
}
inline HANDLE ToSystem(Waitable handle) {
  return handle.value();
}

// The layer's handle of kind H for a system handle.
template <class H, class System>
H FromSystem(System handle) {
  return reinterpret_cast<H>(handle);
}

}  // namespace plat::win

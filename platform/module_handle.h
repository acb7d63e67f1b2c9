// The waitable value an outside module hands over, such as the one the alert UI
// module's plInit gives: on POSIX a file descriptor that becomes readable once
// signalled, on Windows a waitable handle. Wrapping it gives a ModuleWaitable of
// this layer that the waits accept.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace plat {

// Null for values that stand for no handle (above), or when the value cannot be
// wrapped. The
// wrapper counts as signalled while the module's object is (reading nothing from
// it); CloseHandle releases the wrapper only, never the module's object, which
// stays the module's.
ModuleWaitable WrapModuleHandle(intptr_t value);

// Whether the module's value stands for a handle: not 0 on Windows; on POSIX an
// open descriptor (0, negative values and descriptors that are not open are
// failures).
bool IsModuleHandleValue(intptr_t value);

}  // namespace plat

// The waitable value an outside module hands to the program (the alert UI's
// handle that is set when the UI has ended): on Windows a handle, on POSIX a file
// descriptor that becomes readable. The module owns it; the program only waits.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace plat {

// A handle for waits; null for values that are no handle (0 and negative).
Handle WaitableFromModuleValue(intptr_t value);
// Gives up the program's view of the value without closing the module's object.
void ReleaseModuleWaitable(Handle handle);

}  // namespace plat

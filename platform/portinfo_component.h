// The port information component object itself: its method table and state, the
// same on every platform. POSIX's CreateInstance hands it out directly; on Windows
// the in-process server in modules/portinfo wraps it in a class factory.
#pragma once

#include <cstdint>

namespace plat::com {

// A new object holding one reference, or null when memory runs out.
void* NewPortInfoObject();
// Objects not yet released, for an in-process server's unload check.
uint32_t LivePortInfoObjects();

}  // namespace plat::com

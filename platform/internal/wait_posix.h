// Internal to the POSIX layer: the wait on many handles with the index given
// apart from the result, so that any number of handles can be told from the
// result codes (index 258 and kWaitTimeout are one value in a plain result).
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace plat::posix {

// kWaitObject0 with *index the lowest index that could be taken, kWaitTimeout,
// or kWaitFailed.
uint32_t WaitForAny(uint32_t count, const Waitable* handles, uint32_t timeoutMs, uint32_t* index);

}  // namespace plat::posix

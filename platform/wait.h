// The waits on one or many handles of any waitable kind (events, threads,
// sockets' events, the alert UI's end).
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace plat {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 258;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

// Waits until the handle is signalled or the time runs out. Taking an
// auto-reset event resets it. Any waitable kind converts to Waitable.
uint32_t WaitForSingleObject(Waitable handle, uint32_t timeoutMs);
// Waits until any one handle is signalled: kWaitObject0 + the lowest index that
// could be taken, kWaitTimeout, or kWaitFailed. Only the handle reported is taken.
// Windows takes at most 64 handles (POSIX any number); a wait on more is a
// WaitList (platform/wait_list.h).
uint32_t WaitForMultipleObjects(uint32_t count, const Waitable* handles, uint32_t timeoutMs);

}  // namespace plat

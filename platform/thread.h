// Threads with waitable handles, and mutual-exclusion locks.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace plat {

using ThreadFunction = uint32_t (*)(void* argument);

// Starts a thread running function(argument) with the default stack size. The
// handle is signalled once the thread has ended and stays signalled (a wait does
// not take it). Closing the handle of a running thread detaches it: the thread
// runs on and its object goes once both have ended. Null on failure.
Thread StartThread(ThreadFunction function, void* argument);

// The value the thread's function returned, or kStillActive while it runs.
// False when the handle is not a thread.
bool ThreadExitCode(Thread thread, uint32_t* exitCode);

// A lock excluding other threads (not re-entrant use: enter it once per leave).
// Plain storage so that it can sit in records without system headers.
struct Lock {
  alignas(8) unsigned char storage[64];
};

void InitLock(Lock* lock);
void EnterLock(Lock* lock);
void LeaveLock(Lock* lock);
void DestroyLock(Lock* lock);

}  // namespace plat

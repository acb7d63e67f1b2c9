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

// A lock excluding other threads (not re-entrant: acquire it once per release).
// Ready from its construction to its destruction, so a lock that lives as long as
// its users needs no guard around its making. Plain storage so that it can sit in
// records without system headers.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire();
  void Release();

 private:
  alignas(8) unsigned char storage_[64];
};

// Holds the lock from its construction until it goes or Unlock is called.
class LockGuard {
 public:
  explicit LockGuard(Lock& lock) : lock_(&lock) { lock.Acquire(); }
  ~LockGuard() { Unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

  void Unlock() {
    if (lock_ != nullptr) lock_->Release();
    lock_ = nullptr;
  }

 private:
  Lock* lock_;
};

}  // namespace plat

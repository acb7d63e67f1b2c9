// Internal to the POSIX layer: handles that share one source of readiness. Each
// member keeps its own signalled flag, so a thousand members cost no descriptor
// each; a waiter registers one descriptor of its own with the group of each
// member it waits on and is woken through it whenever a member becomes
// signalled, then reads the flags.
#pragma once

#include <mutex>
#include <vector>

namespace plat::posix {

struct ReadyGroup {
  std::mutex lock;
  std::vector<int> waiters;  // eventfds of the threads waiting on members
};

void AddWaiter(ReadyGroup* group, int waiterFd);
void RemoveWaiter(ReadyGroup* group, int waiterFd);
// Call after setting members' flags: every registered waiter looks again.
void WakeWaiters(ReadyGroup* group);

// The calling thread's waiter descriptor, made on first use and closed when the
// thread ends; -1 when none can be made.
int ThreadWaiterFd();
// Reads the descriptor empty, so that only wakes after this call are seen.
void ClearWaiterFd(int waiterFd);

}  // namespace plat::posix

// Internal to the POSIX layer: handles that share one source of readiness. Each
// member is signalled by a flag of its own, so a thousand members cost no
// descriptor each. The group knows which members are set, so that a wait reads
// those rather than every member; a waiter registers one descriptor of its own
// with the group of each member it waits on and is woken through it whenever a
// member becomes set.
#pragma once

#include <atomic>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace plat::posix {

struct HandleObject;

// What sets members of a group when it is read: a descriptor that is readable
// while there is something to read, and the reading. A wait on its members polls
// the descriptor and reads the source itself, so no thread of the source's own
// need watch it, and the source is read before any member is looked at.
struct ReadySource {
  int fd = -1;
  void (*pump)(ReadySource* source) = nullptr;
};

struct ReadyGroup {
  std::mutex lock;
  std::vector<int> waiters;               // eventfds of the threads waiting on members
  std::unordered_set<HandleObject*> set;  // the members whose flag is set
};

// Sets the member's flag; when it was clear, the waiters look again.
void SetMember(ReadyGroup* group, HandleObject* member, std::atomic<bool>* flag);
// Clears it; true when it was set.
bool ClearMember(ReadyGroup* group, HandleObject* member, std::atomic<bool>* flag);
// Forgets a member that goes.
void DropMember(ReadyGroup* group, HandleObject* member);
// The members set now.
std::vector<HandleObject*> SetMembers(ReadyGroup* group);

void AddWaiter(ReadyGroup* group, int waiterFd);
void RemoveWaiter(ReadyGroup* group, int waiterFd);

// The calling thread's waiter descriptor, made on first use and closed when the
// thread ends; -1 when none can be made.
int ThreadWaiterFd();
// Reads the descriptor empty, so that only wakes after this call are seen.
void ClearWaiterFd(int waiterFd);

}  // namespace plat::posix

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "platform/event.h"
#include "platform/internal/deadline.h"
#include "platform/internal/events_dir_guard_posix.h"
#include "platform/internal/handle_posix.h"
#include "platform/internal/ready_group_posix.h"
#include "platform/internal/wait_posix.h"
#include "platform/wait.h"

namespace plat {
namespace posix {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

ReadyGroup* GroupOf(HandleObject* object) {
  return object->ops->group != nullptr ? object->ops->group(object) : nullptr;
}

// Runs step, which may throw bad_alloc; false, with the last error set, when it does.
template <class Step>
bool WithoutThrowing(Step step) {
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
}

// Upper bits of a multiplicative hash, fed by every bit of the address: aligned
// heap addresses all share their low bits.
size_t HomeSlot(const HandleObject* object, size_t mask) {
  uint64_t bits = reinterpret_cast<uintptr_t>(object);
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15u) >> 32) & mask;
}

// Calls visit with the index of each slot from the object's home on, up to the
// first free slot, which it returns.
template <class Visit>
size_t Probe(const std::vector<uint32_t>& slots, const HandleObject* object, Visit visit) {
  size_t mask = slots.size() - 1;
  size_t at = HomeSlot(object, mask);
  for (; slots[at] != 0; at = (at + 1) & mask)
    visit(slots[at] - 1);
  return at;
}

// Puts an index + 1 in the first free slot from its object's home.
void FileSlot(std::vector<uint32_t>* slots, const std::vector<HandleObject*>& objects,
              uint32_t slot) {
  (*slots)[Probe(*slots, objects[slot - 1], [](uint32_t) {})] = slot;
}

// Files a member's index, first doubling the slots when it would fill more than
// three quarters; a bad_alloc leaves the index as it was.
void AddMember(PreparedHandles* handles, uint32_t index) {
  MemberIndex& members = handles->members;
  if ((size_t{members.count} + 1) * 4 > members.slots.size() * 3) {
    std::vector<uint32_t> grown(std::max<size_t>(members.slots.size() * 2, 2));
    for (uint32_t slot : members.slots) {
      if (slot != 0) FileSlot(&grown, handles->objects, slot);
    }
    members.slots.swap(grown);
  }
  FileSlot(&members.slots, handles->objects, index + 1);
  ++members.count;
}

template <class T>
void AddOnce(std::vector<T*>* list, T* item) {
  if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
}

// Each step adds to one vector, or throws bad_alloc with that vector as it was.
void Append(PreparedHandles* handles, HandleObject* object) {
  auto index = static_cast<uint32_t>(handles->objects.size());
  handles->objects.push_back(object);
  ReadyGroup* group = GroupOf(object);
  if (group == nullptr) {
    handles->withDescriptor.push_back(index);
    return;
  }
  AddOnce(&handles->groups, group);
  ReadySource* source = object->ops->source != nullptr ? object->ops->source(object) : nullptr;
  if (source != nullptr) AddOnce(&handles->sources, source);
  AddMember(handles, index);
}

// One wait: the indices polled (those at or above first with a descriptor), and
// the descriptors: theirs, the members' sources, the waiter's own, and last the
// events directory's guard, which any wait serves.
struct WaitRound {
  const PreparedHandles& handles;
  uint32_t first;
  std::vector<uint32_t> polled;
  std::vector<pollfd> fds;
  int waiterFd = -1;
  int64_t deadline = kNoDeadline;
};

// The descriptors afresh: a socket's event may have been tied to it since.
void FillDescriptors(WaitRound* round) {
  round->fds.clear();
  for (uint32_t i : round->polled) {
    HandleObject* object = round->handles.objects[i];
    pollfd fd{-1, 0, 0};
    object->ops->pollTarget(object, &fd.fd, &fd.events);
    round->fds.push_back(fd);
  }
  for (ReadySource* source : round->handles.sources)
    round->fds.push_back({source->fd, POLLIN, 0});
  if (round->waiterFd >= 0) round->fds.push_back({round->waiterFd, POLLIN, 0});
  round->fds.push_back({GuardDescriptor(), POLLIN, 0});
}

// Polls; false on a failure other than an interruption (which counts as nothing ready).
bool Poll(WaitRound* round, int waitMs) {
  for (pollfd& fd : round->fds)
    fd.revents = 0;
  if (poll(round->fds.data(), round->fds.size(), waitMs) < 0 && errno != EINTR) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (round->fds.back().revents & POLLIN) ServeGuard();
  return true;
}

// The lowest index at or above first of a member its group has set, or kNone.
uint32_t LowestSetMember(const WaitRound& round) {
  const PreparedHandles& handles = round.handles;
  uint32_t lowest = kNone;
  for (ReadyGroup* group : handles.groups) {
    for (HandleObject* member : SetMembers(group)) {
      Probe(handles.members.slots, member, [&](uint32_t index) {
        if (handles.objects[index] == member && index >= round.first && index < lowest) {
          lowest = index;
        }
      });
    }
  }
  return lowest;
}

// kWaitObject0 with the lowest index that is ready and could be taken,
// kWaitTimeout for none, or kWaitFailed for a descriptor that is no longer open.
uint32_t TakeLowest(const WaitRound& round, uint32_t* index) {
  uint32_t member = round.handles.groups.empty() ? kNone : LowestSetMember(round);
  for (size_t k = 0; k < round.polled.size() && round.polled[k] < member; ++k) {
    const pollfd& fd = round.fds[k];
    if (fd.revents & POLLNVAL) {
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
    HandleObject* object = round.handles.objects[round.polled[k]];
    if ((fd.revents & (fd.events | POLLHUP | POLLERR)) && object->ops->take(object)) {
      *index = round.polled[k];
      return kWaitObject0;
    }
  }
  if (member == kNone) return kWaitTimeout;
  // Re-armed since it was read: the next round reads the set afresh.
  HandleObject* object = round.handles.objects[member];
  if (!object->ops->take(object)) return kWaitTimeout;
  *index = member;
  return kWaitObject0;
}

// Every handle has a descriptor: one poll per round, then the lowest ready one.
uint32_t WaitOnDescriptors(WaitRound* round, uint32_t* index) {
  for (;;) {
    FillDescriptors(round);
    if (!Poll(round, PollTimeout(round->deadline))) return kWaitFailed;
    uint32_t taken = TakeLowest(*round, index);
    if (taken != kWaitTimeout) return taken;
    // Nothing, or every ready handle was taken by someone else first: wait on.
    if (DeadlinePassed(round->deadline)) return kWaitTimeout;
  }
}

// The waiter's descriptor leaves the groups however the wait ends, a bad_alloc
// included; a group it never joined is left as it is.
struct GroupsWaiter {
  const std::vector<ReadyGroup*>& groups;
  int fd;
  ~GroupsWaiter() {
    for (ReadyGroup* group : groups)
      RemoveWaiter(group, fd);
  }
};

// Some handles are group members: what their groups have set is read after a
// look at the descriptors, and a member set later wakes the waiter's own
// descriptor, which was registered before the sets were first read.
uint32_t WaitWithGroups(WaitRound* round, uint32_t* index) {
  round->waiterFd = ThreadWaiterFd();
  if (round->waiterFd < 0) {
    SetLastError(kErrorNotEnoughMemory);
    return kWaitFailed;
  }
  GroupsWaiter waiter{round->handles.groups, round->waiterFd};
  for (ReadyGroup* group : round->handles.groups)
    AddWaiter(group, round->waiterFd);
  for (;;) {
    ClearWaiterFd(round->waiterFd);
    // What the sources hold sets members before the sets are read.
    for (ReadySource* source : round->handles.sources)
      source->pump(source);
    FillDescriptors(round);
    if (!Poll(round, 0)) return kWaitFailed;
    uint32_t result = TakeLowest(*round, index);
    if (result != kWaitTimeout || DeadlinePassed(round->deadline)) return result;
    if (!Poll(round, PollTimeout(round->deadline))) return kWaitFailed;
  }
}

}  // namespace

bool PrepareHandle(PreparedHandles* handles, Waitable handle) {
  HandleObject* object = FromHandle(handle);
  if (object == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  size_t count = handles->objects.size();
  size_t polled = handles->withDescriptor.size();
  size_t groups = handles->groups.size();
  size_t sources = handles->sources.size();
  if (WithoutThrowing([&] { Append(handles, object); })) return true;
  handles->objects.resize(count);
  handles->withDescriptor.resize(polled);
  handles->groups.resize(groups);
  handles->sources.resize(sources);
  return false;
}

uint32_t WaitForPrepared(const PreparedHandles& handles, uint32_t first, uint32_t timeoutMs,
                         uint32_t* index) {
  if (first >= handles.objects.size() || index == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  WaitRound round{handles, first, {}, {}};
  uint32_t result = kWaitFailed;
  WithoutThrowing([&] {
    auto from =
        std::lower_bound(handles.withDescriptor.begin(), handles.withDescriptor.end(), first);
    round.polled.assign(from, handles.withDescriptor.end());
    round.deadline = DeadlineAfter(timeoutMs);
    result =
        handles.groups.empty() ? WaitOnDescriptors(&round, index) : WaitWithGroups(&round, index);
  });
  return result;
}

uint32_t WaitForAny(uint32_t count, const Waitable* handles, uint32_t timeoutMs, uint32_t* index) {
  if (count == 0 || handles == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  PreparedHandles prepared;
  if (!WithoutThrowing([&] { prepared.objects.reserve(count); })) return kWaitFailed;
  for (uint32_t i = 0; i < count; ++i) {
    if (!PrepareHandle(&prepared, handles[i])) return kWaitFailed;
  }
  return WaitForPrepared(prepared, 0, timeoutMs, index);
}

}  // namespace posix

uint32_t WaitForMultipleObjects(uint32_t count, const Waitable* handles, uint32_t timeoutMs) {
  uint32_t index = 0;
  uint32_t result = posix::WaitForAny(count, handles, timeoutMs, &index);
  return result == kWaitObject0 ? kWaitObject0 + index : result;
}

uint32_t WaitForSingleObject(Waitable handle, uint32_t timeoutMs) {
  return WaitForMultipleObjects(1, &handle, timeoutMs);
}

}  // namespace plat

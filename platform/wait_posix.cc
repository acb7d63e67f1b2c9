#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/event.h"
#include "platform/internal/deadline.h"
#include "platform/internal/events_dir_guard_posix.h"
#include "platform/internal/handle_posix.h"
#include "platform/internal/ready_group_posix.h"
#include "platform/internal/wait_posix.h"

namespace plat {
namespace posix {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

ReadyGroup* GroupOf(HandleObject* object) {
  return object->ops->group != nullptr ? object->ops->group(object) : nullptr;
}

// One wait: the indices polled (those at or above first with a descriptor), and
// the descriptors: theirs, the waiter's own, and last the events directory's
// guard, which any wait serves.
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
  uint32_t lowest = kNone;
  for (ReadyGroup* group : round.handles.groups) {
    for (HandleObject* member : SetMembers(group)) {
      auto [begin, end] = round.handles.members.equal_range(member);
      for (auto at = begin; at != end; ++at) {
        if (at->second >= round.first && at->second < lowest) lowest = at->second;
      }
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

// Some handles are group members: what their groups have set is read after a
// look at the descriptors, and a member set later wakes the waiter's own
// descriptor, which was registered before the sets were first read.
uint32_t WaitWithGroups(WaitRound* round, uint32_t* index) {
  round->waiterFd = ThreadWaiterFd();
  if (round->waiterFd < 0) {
    SetLastError(kErrorNotEnoughMemory);
    return kWaitFailed;
  }
  for (ReadyGroup* group : round->handles.groups)
    AddWaiter(group, round->waiterFd);
  uint32_t result;
  for (;;) {
    ClearWaiterFd(round->waiterFd);
    FillDescriptors(round);
    if (!Poll(round, 0)) {
      result = kWaitFailed;
      break;
    }
    result = TakeLowest(*round, index);
    if (result != kWaitTimeout || DeadlinePassed(round->deadline)) break;
    if (!Poll(round, PollTimeout(round->deadline))) {
      result = kWaitFailed;
      break;
    }
  }
  for (ReadyGroup* group : round->handles.groups)
    RemoveWaiter(group, round->waiterFd);
  return result;
}

}  // namespace

bool PrepareHandle(PreparedHandles* handles, Waitable handle) {
  HandleObject* object = FromHandle(handle);
  if (object == nullptr) return false;
  auto index = static_cast<uint32_t>(handles->objects.size());
  handles->objects.push_back(object);
  ReadyGroup* group = GroupOf(object);
  if (group == nullptr) {
    handles->withDescriptor.push_back(index);
    return true;
  }
  handles->members.emplace(object, index);
  if (std::find(handles->groups.begin(), handles->groups.end(), group) == handles->groups.end()) {
    handles->groups.push_back(group);
  }
  return true;
}

uint32_t WaitForPrepared(const PreparedHandles& handles, uint32_t first, uint32_t timeoutMs,
                         uint32_t* index) {
  if (first >= handles.objects.size() || index == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  WaitRound round{handles, first, {}, {}};
  auto from = std::lower_bound(handles.withDescriptor.begin(), handles.withDescriptor.end(), first);
  round.polled.assign(from, handles.withDescriptor.end());
  round.deadline = DeadlineAfter(timeoutMs);
  return handles.groups.empty() ? WaitOnDescriptors(&round, index) : WaitWithGroups(&round, index);
}

uint32_t WaitForAny(uint32_t count, const Waitable* handles, uint32_t timeoutMs, uint32_t* index) {
  if (count == 0 || handles == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  PreparedHandles prepared;
  prepared.objects.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!PrepareHandle(&prepared, handles[i])) {
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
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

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
namespace {

using posix::HandleObject;
using posix::ReadyGroup;

ReadyGroup* GroupOf(HandleObject* object) {
  return object->ops->group != nullptr ? object->ops->group(object) : nullptr;
}

// One wait: the handles' objects, the groups among them, and the descriptors
// polled: those of the objects outside groups, the waiter's own, and last the
// events directory's guard, which any wait serves.
struct WaitRound {
  std::vector<HandleObject*> objects;
  std::vector<ReadyGroup*> groups;
  std::vector<int> slot;  // the object's place in fds, or -1 for a group member
  std::vector<pollfd> fds;
  int waiterFd = -1;
  int64_t deadline = posix::kNoDeadline;
};

bool Collect(uint32_t count, const Waitable* handles, WaitRound* round) {
  round->objects.resize(count);
  round->slot.assign(count, -1);
  for (uint32_t i = 0; i < count; ++i) {
    HandleObject* object = posix::FromHandle(handles[i]);
    if (object == nullptr) return false;
    round->objects[i] = object;
    ReadyGroup* group = GroupOf(object);
    if (group != nullptr &&
        std::find(round->groups.begin(), round->groups.end(), group) == round->groups.end()) {
      round->groups.push_back(group);
    }
  }
  return true;
}

// The descriptors afresh: a socket's event may have been tied to it since.
void FillDescriptors(WaitRound* round) {
  round->fds.clear();
  for (size_t i = 0; i < round->objects.size(); ++i) {
    HandleObject* object = round->objects[i];
    if (GroupOf(object) != nullptr) continue;
    pollfd fd{-1, 0, 0};
    object->ops->pollTarget(object, &fd.fd, &fd.events);
    round->slot[i] = static_cast<int>(round->fds.size());
    round->fds.push_back(fd);
  }
  if (round->waiterFd >= 0) round->fds.push_back({round->waiterFd, POLLIN, 0});
  round->fds.push_back({posix::GuardDescriptor(), POLLIN, 0});
}

// Polls; false on a failure other than an interruption (which counts as nothing ready).
bool Poll(WaitRound* round, int waitMs) {
  for (pollfd& fd : round->fds)
    fd.revents = 0;
  if (poll(round->fds.data(), round->fds.size(), waitMs) < 0 && errno != EINTR) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (round->fds.back().revents & POLLIN) posix::ServeGuard();
  return true;
}

// kWaitObject0 with the lowest index that is ready and could be taken,
// kWaitTimeout for none, or kWaitFailed for a descriptor that is no longer open.
uint32_t TakeLowest(const WaitRound& round, uint32_t* index) {
  for (size_t i = 0; i < round.objects.size(); ++i) {
    HandleObject* object = round.objects[i];
    if (round.slot[i] >= 0) {
      const pollfd& fd = round.fds[round.slot[i]];
      if (fd.revents & POLLNVAL) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
      }
      if ((fd.revents & (fd.events | POLLHUP | POLLERR)) == 0) continue;
    } else if (GroupOf(object) == nullptr) {
      continue;
    }
    if (object->ops->take(object)) {
      *index = static_cast<uint32_t>(i);
      return kWaitObject0;
    }
  }
  return kWaitTimeout;
}

// Every handle has a descriptor: one poll per round, then the lowest ready one.
uint32_t WaitOnDescriptors(WaitRound* round, uint32_t* index) {
  for (;;) {
    FillDescriptors(round);
    if (!Poll(round, posix::PollTimeout(round->deadline))) return kWaitFailed;
    uint32_t taken = TakeLowest(*round, index);
    if (taken != kWaitTimeout) return taken;
    // Nothing, or every ready handle was taken by someone else first: wait on.
    if (posix::DeadlinePassed(round->deadline)) return kWaitTimeout;
  }
}

// Some handles are group members: their flags are read after a look at the
// descriptors, and a member set later wakes the waiter's own descriptor, which
// was registered before the flags were first read.
uint32_t WaitWithGroups(WaitRound* round, uint32_t* index) {
  round->waiterFd = posix::ThreadWaiterFd();
  if (round->waiterFd < 0) {
    SetLastError(kErrorNotEnoughMemory);
    return kWaitFailed;
  }
  for (ReadyGroup* group : round->groups)
    posix::AddWaiter(group, round->waiterFd);
  uint32_t result;
  for (;;) {
    posix::ClearWaiterFd(round->waiterFd);
    FillDescriptors(round);
    if (!Poll(round, 0)) {
      result = kWaitFailed;
      break;
    }
    result = TakeLowest(*round, index);
    if (result != kWaitTimeout || posix::DeadlinePassed(round->deadline)) break;
    if (!Poll(round, posix::PollTimeout(round->deadline))) {
      result = kWaitFailed;
      break;
    }
  }
  for (ReadyGroup* group : round->groups)
    posix::RemoveWaiter(group, round->waiterFd);
  return result;
}

}  // namespace

namespace posix {
uint32_t WaitForAny(uint32_t count, const Waitable* handles, uint32_t timeoutMs, uint32_t* index) {
  if (count == 0 || handles == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  WaitRound round;
  if (!Collect(count, handles, &round)) {
    SetLastError(kErrorInvalidHandle);
    return kWaitFailed;
  }
  round.deadline = posix::DeadlineAfter(timeoutMs);
  return round.groups.empty() ? WaitOnDescriptors(&round, index) : WaitWithGroups(&round, index);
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

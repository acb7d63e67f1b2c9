#include "platform/internal/ready_group_posix.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace plat::posix {
namespace {

struct ThreadWaiter {
  int fd = -1;
  ~ThreadWaiter() {
    if (fd >= 0) close(fd);
  }
};
thread_local ThreadWaiter threadWaiter;

}  // namespace

void SetMember(ReadyGroup* group, HandleObject* member, std::atomic<bool>* flag) {
  std::lock_guard<std::mutex> hold(group->lock);
  if (flag->exchange(true)) return;
  group->set.insert(member);
  uint64_t one = 1;
  // A full counter still wakes.
  for (int fd : group->waiters)
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
}

bool ClearMember(ReadyGroup* group, HandleObject* member, std::atomic<bool>* flag) {
  std::lock_guard<std::mutex> hold(group->lock);
  group->set.erase(member);
  return flag->exchange(false);
}

void DropMember(ReadyGroup* group, HandleObject* member) {
  std::lock_guard<std::mutex> hold(group->lock);
  group->set.erase(member);
}

std::vector<HandleObject*> SetMembers(ReadyGroup* group) {
  std::lock_guard<std::mutex> hold(group->lock);
  return std::vector<HandleObject*>(group->set.begin(), group->set.end());
}

void AddWaiter(ReadyGroup* group, int waiterFd) {
  std::lock_guard<std::mutex> hold(group->lock);
  group->waiters.push_back(waiterFd);
}

void RemoveWaiter(ReadyGroup* group, int waiterFd) {
  std::lock_guard<std::mutex> hold(group->lock);
  auto found = std::find(group->waiters.begin(), group->waiters.end(), waiterFd);
  if (found != group->waiters.end()) group->waiters.erase(found);
}

int ThreadWaiterFd() {
  if (threadWaiter.fd < 0) threadWaiter.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return threadWaiter.fd;
}

void ClearWaiterFd(int waiterFd) {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t got = read(waiterFd, &count, sizeof count);
}

}  // namespace plat::posix

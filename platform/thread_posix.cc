#include "platform/thread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "platform/internal/handle_posix.h"

namespace plat {
namespace posix {
namespace {

// Shared by the running thread and its handle; the last of the two frees it.
struct ThreadRecord {
  HandleObject base;
  int endedFd;  // an eventfd written once when the function has returned, never read
  ThreadFunction function;
  void* argument;
  std::atomic<uint32_t> exitCode;
  std::atomic<int> holders;
};

void Release(ThreadRecord* thread) {
  if (thread->holders.fetch_sub(1) != 1) return;
  close(thread->endedFd);
  delete thread;
}

void ThreadPollTarget(HandleObject* object, int* fd, short* events) {
  *fd = reinterpret_cast<ThreadRecord*>(object)->endedFd;
  *events = POLLIN;
}

// An ended thread stays signalled for every waiter.
bool ThreadTake(HandleObject*) {
  return true;
}

void ThreadDestroy(HandleObject* object) {
  Release(reinterpret_cast<ThreadRecord*>(object));
}

const HandleOps kThreadOps = {ThreadPollTarget, ThreadTake, ThreadDestroy};

void* ThreadMain(void* start) {
  auto* thread = static_cast<ThreadRecord*>(start);
  thread->exitCode.store(thread->function(thread->argument));
  uint64_t one = 1;
  while (write(thread->endedFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
  Release(thread);
  return nullptr;
}

ThreadRecord* AsThread(Thread handle) {
  return ObjectOfKind<ThreadRecord>(handle, &kThreadOps);
}

bool Launch(ThreadRecord* thread) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  bool started = pthread_create(&id, &attr, ThreadMain, thread) == 0;
  pthread_attr_destroy(&attr);
  return started;
}

}  // namespace
}  // namespace posix

Thread StartThread(ThreadFunction function, void* argument) {
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  auto* thread = new (std::nothrow)
      posix::ThreadRecord{{&posix::kThreadOps}, fd, function, argument, {kStillActive}, {2}};
  if (thread == nullptr || !posix::Launch(thread)) {
    delete thread;
    close(fd);
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  return posix::ToHandle<Thread>(&thread->base);
}

bool ThreadExitCode(Thread handle, uint32_t* exitCode) {
  posix::ThreadRecord* thread = posix::AsThread(handle);
  if (thread == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  *exitCode = thread->exitCode.load();
  return true;
}

Lock::Lock() {
  static_assert(sizeof(pthread_mutex_t) <= sizeof storage_);
  static_assert(alignof(pthread_mutex_t) <= alignof(Lock));
  pthread_mutex_init(new (storage_) pthread_mutex_t, nullptr);
}
Lock::~Lock() {
  pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_));
}
void Lock::Acquire() {
  pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_));
}
void Lock::Release() {
  pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_));
}

}  // namespace plat

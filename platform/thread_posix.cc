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
struct ThreadObject {
  HandleObject base;
  int endedFd;  // an eventfd written once when the function has returned, never read
  ThreadFunction function;
  void* argument;
  std::atomic<uint32_t> exitCode;
  std::atomic<int> holders;
};

void Release(ThreadObject* thread) {
  if (thread->holders.fetch_sub(1) != 1) return;
  close(thread->endedFd);
  delete thread;
}

void ThreadPollTarget(HandleObject* object, int* fd, short* events) {
  *fd = reinterpret_cast<ThreadObject*>(object)->endedFd;
  *events = POLLIN;
}

// An ended thread stays signalled for every waiter.
bool ThreadTake(HandleObject*) {
  return true;
}

void ThreadDestroy(HandleObject* object) {
  Release(reinterpret_cast<ThreadObject*>(object));
}

const HandleOps kThreadOps = {ThreadPollTarget, ThreadTake, ThreadDestroy};

void* ThreadMain(void* start) {
  auto* thread = static_cast<ThreadObject*>(start);
  thread->exitCode.store(thread->function(thread->argument));
  uint64_t one = 1;
  while (write(thread->endedFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
  Release(thread);
  return nullptr;
}

ThreadObject* AsThread(Handle handle) {
  return ObjectOfKind<ThreadObject>(handle, &kThreadOps);
}

bool Launch(ThreadObject* thread) {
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

Handle StartThread(ThreadFunction function, void* argument) {
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  auto* thread = new (std::nothrow)
      posix::ThreadObject{{&posix::kThreadOps}, fd, function, argument, {kStillActive}, {2}};
  if (thread == nullptr || !posix::Launch(thread)) {
    delete thread;
    close(fd);
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  return posix::ToHandle(&thread->base);
}

bool ThreadExitCode(Handle handle, uint32_t* exitCode) {
  posix::ThreadObject* thread = posix::AsThread(handle);
  if (thread == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  *exitCode = thread->exitCode.load();
  return true;
}

namespace {
pthread_mutex_t* AsMutex(Lock* lock) {
  static_assert(sizeof(pthread_mutex_t) <= sizeof(Lock::storage));
  static_assert(alignof(pthread_mutex_t) <= alignof(Lock));
  return reinterpret_cast<pthread_mutex_t*>(lock->storage);
}
}  // namespace

void InitLock(Lock* lock) {
  pthread_mutex_init(new (lock->storage) pthread_mutex_t, nullptr);
}
void EnterLock(Lock* lock) {
  pthread_mutex_lock(AsMutex(lock));
}
void LeaveLock(Lock* lock) {
  pthread_mutex_unlock(AsMutex(lock));
}
void DestroyLock(Lock* lock) {
  pthread_mutex_destroy(AsMutex(lock));
}

}  // namespace plat

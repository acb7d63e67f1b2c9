#include "platform/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/event.h"

namespace plat {
namespace {

// The handler may only write to a pipe; a thread of its own reads it and sets
// the event, which is no call a handler may make.
struct StopSignals {
  std::mutex lock;
  int readFd = -1;
  std::atomic<int> writeFd{-1};
  std::atomic<Event> event{nullptr};
};

StopSignals& Signals() {
  static StopSignals signals;
  return signals;
}

void OnStopSignal(int) {
  int saved = errno;
  char byte = 1;
  int fd = Signals().writeFd.load();
  // A full pipe already holds a stop request.
  if (fd >= 0) (void)!write(fd, &byte, 1);
  errno = saved;
}

void* RelayThread(void*) {
  StopSignals& signals = Signals();
  for (;;) {
    char byte;
    ssize_t n = read(signals.readFd, &byte, 1);
    if (n > 0) {
      if (Event event = signals.event.load()) SetEvent(event);
    } else if (n == 0 || errno != EINTR) {
      return nullptr;
    }
  }
}

bool StartRelay(StopSignals& signals) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  signals.readFd = fds[0];
  pthread_t thread;
  if (pthread_create(&thread, nullptr, RelayThread, nullptr) != 0) {
    close(fds[0]);
    close(fds[1]);
    signals.readFd = -1;
    return false;
  }
  pthread_detach(thread);
  signals.writeFd.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signal, &action, nullptr);
  return true;
}

}  // namespace

bool SetEventOnStopSignals(Event event) {
  StopSignals& signals = Signals();
  std::lock_guard<std::mutex> hold(signals.lock);
  signals.event.store(event);
  return signals.writeFd.load() >= 0 || StartRelay(signals);
}

}  // namespace plat

#include "modules/uisupport/end_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace uisupport {

bool OpenEndSignal(EndSignal* signal) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // 0 would read as failure to the client.
  if (fds[0] == 0) {
    int moved = fcntl(fds[0], F_DUPFD_CLOEXEC, 1);
    close(fds[0]);
    if (moved < 0) {
      close(fds[1]);
      return false;
    }
    fds[0] = moved;
  }
  signal->waitable = fds[0];
  signal->writer = fds[1];
  return true;
}

void RaiseEndSignal(EndSignal* signal) {
  // One byte that nobody reads keeps the read end readable.
  if (signal->writer == 0 || IsEndSignalRaised(signal)) return;
  char byte = 1;
  ssize_t n = write(static_cast<int>(signal->writer), &byte, 1);
  (void)n;
}

bool IsEndSignalRaised(const EndSignal* signal) {
  if (signal->waitable == 0) return false;
  pollfd p{static_cast<int>(signal->waitable), POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

void CloseEndSignal(EndSignal* signal) {
  if (signal->waitable != 0) close(static_cast<int>(signal->waitable));
  if (signal->writer != 0) close(static_cast<int>(signal->writer));
  *signal = EndSignal{};
}

}  // namespace uisupport

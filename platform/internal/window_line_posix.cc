#include "platform/internal/window_line_posix.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/internal/deadline.h"
#include "platform/internal/window_socket_posix.h"
#include "platform/window.h"

namespace plat::posix {
namespace {

constexpr int kReadLineMs = 2000;  // a sender that never finishes its line
constexpr size_t kMaxLine = 96;

// One line up to its newline, within the time limit.
bool ReadLine(int fd, std::string* line) {
  int64_t deadline = DeadlineAfter(kReadLineMs);
  char buffer[kMaxLine];
  while (line->size() < kMaxLine) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, PollTimeout(deadline)) <= 0) return false;
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    line->append(buffer, static_cast<size_t>(n));
    size_t end = line->find('\n');
    if (end != std::string::npos) {
      line->resize(end);
      return true;
    }
  }
  return false;
}

bool SendAll(int fd, const std::string& text, int64_t deadline) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, PollTimeout(deadline)) <= 0) return false;
  }
  return true;
}

// "MESSAGE WPARAM LPARAM", each decimal; lParam may be negative.
bool ParseMessage(const std::string& line, uint32_t* message, uintptr_t* wParam, intptr_t* lParam) {
  const char* p = line.c_str();
  char* end;
  errno = 0;
  unsigned long long m = strtoull(p, &end, 10);
  if (end == p || m > 0xffffffffull) return false;
  p = end;
  unsigned long long w = strtoull(p, &end, 10);
  if (end == p) return false;
  p = end;
  long long l = strtoll(p, &end, 10);
  if (end == p || errno != 0) return false;
  while (*end == ' ' || *end == '\r')
    ++end;
  if (*end != '\0') return false;
  *message = static_cast<uint32_t>(m);
  *wParam = static_cast<uintptr_t>(w);
  *lParam = static_cast<intptr_t>(l);
  return true;
}

// The answer line, within the deadline: 0 with it in *answer, or the failure.
uint32_t ReadAnswer(int fd, int64_t deadline, std::string* answer) {
  char buffer[32];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, PollTimeout(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return kErrorTimeout;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // Closed without an answer: the window went away or refused the line.
    if (n <= 0 || answer->size() > kMaxLine) return kErrorInvalidWindowHandle;
    answer->append(buffer, static_cast<size_t>(n));
    if (answer->find('\n') != std::string::npos) return 0;
  }
}

}  // namespace

bool ReadMessageLine(int fd, uint32_t* message, uintptr_t* wParam, intptr_t* lParam) {
  std::string line;
  return ReadLine(fd, &line) && ParseMessage(line, message, wParam, lParam);
}

void WriteResultLine(int fd, intptr_t result) {
  SendAll(fd, std::to_string(static_cast<long long>(result)) + "\n", DeadlineAfter(kReadLineMs));
}

uint32_t ExchangeMessageLine(const sockaddr_un& address, uint32_t message, uintptr_t wParam,
                             intptr_t lParam, intptr_t* result, uint32_t timeoutMs) {
  const int64_t deadline = DeadlineAfter(timeoutMs);
  int fd;
  // A full backlog takes no connection until the window's thread accepts one.
  while ((fd = ConnectUnix(address)) < 0 && errno == EAGAIN) {
    if (DeadlinePassed(deadline)) return kErrorTimeout;
    poll(nullptr, 0, 10);
  }
  if (fd < 0) return kErrorInvalidWindowHandle;
  std::string line = std::to_string(message) + " " +
                     std::to_string(static_cast<unsigned long long>(wParam)) + " " +
                     std::to_string(static_cast<long long>(lParam)) + "\n";
  std::string answer;
  uint32_t status = SendAll(fd, line, deadline) ? ReadAnswer(fd, deadline, &answer) : kErrorTimeout;
  close(fd);
  if (status == 0 && result != nullptr)
    *result = static_cast<intptr_t>(strtoll(answer.c_str(), nullptr, 10));
  return status;
}

}  // namespace plat::posix

#include "platform/testing/window_message.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/internal/window_socket_posix.h"

namespace plat::testing {
namespace {

bool SocketPath(const std::string& className, int processId, std::string* path,
                sockaddr_un* address) {
  plat::posix::WindowSocketName name;
  if (!plat::posix::WindowSocketAddress(className.c_str(), processId, &name)) return false;
  *path = name.path;
  *address = name.address;
  return true;
}

int ConnectTo(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadLine(int fd, uint64_t deadline, std::string* line) {
  char c;
  while (true) {
    uint64_t now = GetTickCount();
    if (now >= deadline) return false;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(deadline - now));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    if (c != '\r') *line += c;
  }
}

}  // namespace

bool SendWindowMessage(const std::string& className, uint32_t message, uintptr_t wParam,
                       intptr_t lParam, intptr_t* result, uint32_t timeoutMs) {
  return SendProcessWindowMessage(className, 0, message, wParam, lParam, result, timeoutMs);
}

bool SendProcessWindowMessage(const std::string& className, int processId, uint32_t message,
                              uintptr_t wParam, intptr_t lParam, intptr_t* result,
                              uint32_t timeoutMs) {
  uint64_t deadline = GetTickCount() + timeoutMs;
  std::string path;
  sockaddr_un address;
  if (!SocketPath(className, processId, &path, &address)) return false;
  int fd = ConnectTo(address);
  if (fd < 0) return false;
  char request[96];
  std::snprintf(request, sizeof request, "%u %lu %ld\n", message,
                static_cast<unsigned long>(wParam), static_cast<long>(lParam));
  std::string line;
  bool ok = WriteAll(fd, request) && ReadLine(fd, deadline, &line);
  close(fd);
  if (!ok || line.empty()) return false;
  char* end = nullptr;
  long value = std::strtol(line.c_str(), &end, 10);
  if (*end != '\0') return false;
  *result = static_cast<intptr_t>(value);
  return true;
}

bool WaitForWindow(const std::string& className, uint32_t timeoutMs) {
  uint64_t deadline = GetTickCount() + timeoutMs;
  std::string path;
  sockaddr_un address;
  if (!SocketPath(className, 0, &path, &address)) return false;
  while (true) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return true;
    if (GetTickCount() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace plat::testing

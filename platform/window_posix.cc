#include "platform/window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/internal/deadline.h"
#include "platform/internal/events_dir_posix.h"
#include "platform/internal/window_socket_posix.h"

namespace plat {

// The object behind a Window.
struct WindowObject {
  int listenFd;  // the class's; the class outlives its window
  WindowProc procedure;
  std::string className;
};

namespace {

constexpr uint32_t kErrorCannotFindClass = 1407;
constexpr int kReadLineMs = 2000;  // a sender that never finishes its line
constexpr size_t kMaxLine = 96;

struct WindowClass {
  WindowProc procedure;
  int listenFd;
  std::string path;
  WindowObject* window;
};

struct WindowRegistry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<WindowClass>> classes;
};

WindowRegistry& Registry() {
  static WindowRegistry registry;
  return registry;
}

// The windows of the calling thread, which only its message loop serves.
struct ThreadLoop {
  std::vector<WindowObject*> windows;
  bool quit = false;
  uintptr_t exitCode = 0;
};
thread_local ThreadLoop threadLoop;

// Connects without blocking: the descriptor, or -1 with errno.
int ConnectUnix(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// A full backlog also means someone listens.
bool SomeoneListens(const sockaddr_un& address) {
  int fd = ConnectUnix(address);
  if (fd >= 0) close(fd);
  return fd >= 0 || errno == EAGAIN;
}

// Binds and listens on the class's socket, replacing a stale socket file. The
// directory lock keeps two processes from both taking a stale file's place.
int ClaimSocket(const std::string& dir, const std::string& path, const sockaddr_un& address) {
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 || flock(dirFd, LOCK_EX) != 0) {
    if (dirFd >= 0) close(dirFd);
    SetLastError(kErrorAccessDenied);
    return -1;
  }
  int fd = -1;
  struct stat info;
  bool exists = lstat(path.c_str(), &info) == 0;
  if (exists && (!S_ISSOCK(info.st_mode) || SomeoneListens(address))) {
    SetLastError(kErrorClassAlreadyExists);
  } else if (exists && unlink(path.c_str()) != 0) {
    SetLastError(kErrorAccessDenied);
  } else {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                    listen(fd, 16) != 0)) {
      close(fd);
      fd = -1;
    }
    if (fd < 0) SetLastError(kErrorAccessDenied);
  }
  flock(dirFd, LOCK_UN);
  close(dirFd);
  return fd;
}

// One line up to its newline, within the time limit.
bool ReadLine(int fd, std::string* line) {
  int64_t deadline = posix::DeadlineAfter(kReadLineMs);
  char buffer[kMaxLine];
  while (line->size() < kMaxLine) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, posix::PollTimeout(deadline)) <= 0) return false;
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
    if (poll(&p, 1, posix::PollTimeout(deadline)) <= 0) return false;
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

void ServeConnection(WindowObject* window) {
  int fd = accept4(window->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  std::string line;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  if (ReadLine(fd, &line) && ParseMessage(line, &message, &wParam, &lParam)) {
    intptr_t result = window->procedure(window, message, wParam, lParam);
    SendAll(fd, std::to_string(static_cast<long long>(result)) + "\n",
            posix::DeadlineAfter(kReadLineMs));
  }
  close(fd);
}

WindowObject* ThreadWindowWithFd(int fd) {
  for (WindowObject* window : threadLoop.windows) {
    if (window->listenFd == fd) return window;
  }
  return nullptr;
}

}  // namespace

Instance ProgramInstance() {
  static char token;
  return &token;
}

bool RegisterWindowClass(const char* className, WindowProc procedure, Instance) {
  std::string dir;
  std::string path;
  sockaddr_un address;
  if (procedure == nullptr || !posix::WindowSocketAddress(className, &dir, &path, &address)) {
    if (procedure == nullptr) SetLastError(kErrorInvalidParameter);
    return false;
  }
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  if (registry.classes.count(className) != 0) {
    SetLastError(kErrorClassAlreadyExists);
    return false;
  }
  int fd = ClaimSocket(dir, path, address);
  if (fd < 0) return false;
  auto windowClass =
      std::unique_ptr<WindowClass>(new (std::nothrow) WindowClass{procedure, fd, path, nullptr});
  if (windowClass == nullptr) {
    unlink(path.c_str());
    close(fd);
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
  registry.classes[className] = std::move(windowClass);
  return true;
}

bool UnregisterWindowClass(const char* className, Instance) {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  auto it = className ? registry.classes.find(className) : registry.classes.end();
  if (it == registry.classes.end()) {
    SetLastError(kErrorClassDoesNotExist);
    return false;
  }
  if (it->second->window != nullptr) {
    SetLastError(kErrorClassHasWindows);
    return false;
  }
  unlink(it->second->path.c_str());
  close(it->second->listenFd);
  registry.classes.erase(it);
  return true;
}

Window NewTopWindow(const char* className, const char*, Instance) {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  auto it = className ? registry.classes.find(className) : registry.classes.end();
  if (it == registry.classes.end()) {
    SetLastError(kErrorCannotFindClass);
    return nullptr;
  }
  WindowClass* windowClass = it->second.get();
  if (windowClass->window != nullptr) {
    SetLastError(kErrorClassHasWindows);
    return nullptr;
  }
  auto* window = new (std::nothrow)
      WindowObject{windowClass->listenFd, windowClass->procedure, std::string(className)};
  if (window == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  threadLoop.windows.push_back(window);
  windowClass->window = window;
  return window;
}

void ShowWindowHidden(Window) {}

bool DestroyTopWindow(Window handle) {
  WindowObject* window = handle;
  std::vector<WindowObject*>& windows = threadLoop.windows;
  auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) {
    SetLastError(kErrorInvalidWindowHandle);
    return false;
  }
  windows.erase(it);
  {
    WindowRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto found = registry.classes.find(window->className);
    if (found != registry.classes.end()) found->second->window = nullptr;
  }
  delete window;
  return true;
}

uintptr_t RunMessageLoop() {
  std::vector<pollfd> fds;
  while (!threadLoop.quit) {
    fds.clear();
    for (WindowObject* window : threadLoop.windows)
      fds.push_back({window->listenFd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    for (const pollfd& p : fds) {
      if (threadLoop.quit) break;
      // A procedure may have destroyed a window of this round.
      WindowObject* window = (p.revents & POLLIN) ? ThreadWindowWithFd(p.fd) : nullptr;
      if (window != nullptr) ServeConnection(window);
    }
  }
  threadLoop.quit = false;
  return threadLoop.exitCode;
}

void QuitMessageLoop(int exitCode) {
  threadLoop.quit = true;
  threadLoop.exitCode = static_cast<uintptr_t>(exitCode);
}

intptr_t DefaultWindowProc(Window, uint32_t message, uintptr_t, intptr_t) {
  return message == kWmQueryEndSession ? 1 : 0;
}

int ShowMessageBox(const char* text, const char* caption, uint32_t) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  fflush(stderr);
  return 1;
}

uint32_t SendWindowMessage(const char* className, uint32_t message, uintptr_t wParam,
                           intptr_t lParam, intptr_t* result, uint32_t timeoutMs) {
  std::string dir;
  std::string path;
  sockaddr_un address;
  if (!posix::WindowSocketAddress(className, &dir, &path, &address)) {
    return kErrorInvalidWindowHandle;
  }
  const int64_t deadline = posix::DeadlineAfter(timeoutMs);
  int fd;
  // A full backlog takes no connection until the window's thread accepts one.
  while ((fd = ConnectUnix(address)) < 0 && errno == EAGAIN) {
    if (posix::DeadlinePassed(deadline)) return kErrorTimeout;
    poll(nullptr, 0, 10);
  }
  if (fd < 0) return kErrorInvalidWindowHandle;
  std::string line = std::to_string(message) + " " +
                     std::to_string(static_cast<unsigned long long>(wParam)) + " " +
                     std::to_string(static_cast<long long>(lParam)) + "\n";
  uint32_t status = kErrorTimeout;
  std::string answer;
  if (SendAll(fd, line, deadline)) {
    char buffer[32];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      int ready = poll(&p, 1, posix::PollTimeout(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // Closed without an answer: the window went away or refused the line.
      if (n <= 0 || answer.size() > kMaxLine) {
        status = kErrorInvalidWindowHandle;
        break;
      }
      answer.append(buffer, static_cast<size_t>(n));
      if (answer.find('\n') != std::string::npos) {
        status = 0;
        break;
      }
    }
  }
  close(fd);
  if (status == 0 && result != nullptr)
    *result = static_cast<intptr_t>(strtoll(answer.c_str(), nullptr, 10));
  return status;
}

}  // namespace plat

#include "platform/window.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/internal/events_dir_guard_posix.h"
#include "platform/internal/logind_posix.h"
#include "platform/internal/window_socket_posix.h"

namespace plat {

// The object behind a Window.
struct WindowObject {
  int pollFd;  // the class's, over its listening sockets; the class outlives its window
  WindowProc procedure;
  std::string className;
  std::string title;
};

namespace {

constexpr uint32_t kErrorCannotFindClass = 1407;
constexpr int kReadLineMs = 2000;  // a sender that never finishes its line
constexpr size_t kMaxLine = 96;

// One listening socket of a class. Its descriptor keeps its number once opened,
// so that the guard can put a new socket in its place while the loop polls.
struct ClassSocket {
  posix::WindowSocketName name;
  int pollFd = -1;  // the class's
  int fd = -1;
  ino_t inode = 0;
  bool held = false;  // listening, and the file at the name is this socket's
  posix::GuardedFile guard;
};

struct WindowClass {
  WindowProc procedure = nullptr;
  int pollFd = -1;
  ClassSocket own;     // this process's: window.CLASS@PID
  ClassSocket common;  // window.CLASS, while this process has it
  WindowObject* window = nullptr;
};

struct WindowRegistry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<WindowClass>> classes;
  bool exitHookSet = false;
};

// Lives to the end of the process: a watcher thread may still serve its window.
WindowRegistry& Registry() {
  static WindowRegistry& registry = *new WindowRegistry;
  return registry;
}

// The windows of the calling thread, which only its message loop serves.
struct ThreadLoop {
  std::vector<WindowObject*> windows;
  bool quit = false;
  uintptr_t exitCode = 0;
};
thread_local ThreadLoop threadLoop;

bool IsThreadWindow(const WindowObject* window) {
  const std::vector<WindowObject*>& windows = threadLoop.windows;
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Another process has the name now: the socket closes (its waiting senders
// hear so) and a placeholder keeps the number.
void DropName(ClassSocket* socket) {
  if (!socket->held) return;
  epoll_ctl(socket->pollFd, EPOLL_CTL_DEL, socket->fd, nullptr);
  int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder >= 0) {
    dup3(placeholder, socket->fd, O_CLOEXEC);
    close(placeholder);
  }
  socket->held = false;
}

// Listens on the socket's name unless it does already; false when another
// listener or another kind of file has the name.
bool TakeName(ClassSocket* socket) {
  if (socket->held && posix::SocketFileIs(socket->name, socket->inode)) return true;
  ino_t inode = 0;
  int fd = posix::ClaimSocket(socket->name, &inode);
  if (fd < 0) {
    DropName(socket);
    return false;
  }
  if (socket->fd < 0) {
    socket->fd = fd;
  } else {
    dup3(fd, socket->fd, O_CLOEXEC);
    close(fd);
  }
  epoll_event ready{};
  ready.events = EPOLLIN;
  ready.data.fd = socket->fd;
  epoll_ctl(socket->pollFd, EPOLL_CTL_ADD, socket->fd, &ready);
  socket->inode = inode;
  socket->held = true;
  return true;
}

void RestoreName(void* owner) {
  TakeName(static_cast<ClassSocket*>(owner));
}

bool NameSocket(const char* className, int processId, int pollFd, ClassSocket* socket) {
  socket->pollFd = pollFd;
  if (!posix::WindowSocketAddress(className, processId, &socket->name)) return false;
  socket->guard = {socket->name.directory, socket->name.file, RestoreName, socket};
  return true;
}

// Stops guarding the socket and removes its file, if that is still its own.
void LeaveName(ClassSocket* socket) {
  posix::UnguardFile(&socket->guard);
  if (socket->held) posix::ReleaseSocketFile(socket->name, socket->inode);
}

void CloseClass(WindowClass* windowClass) {
  for (ClassSocket* socket : {&windowClass->own, &windowClass->common}) {
    LeaveName(socket);
    if (socket->fd >= 0) close(socket->fd);
  }
  if (windowClass->pollFd >= 0) close(windowClass->pollFd);
}

// At exit the sockets' files go, so that another process of the class can take
// the common name; threads that still run keep their descriptors.
void LeaveNamesAtExit() {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (auto& [name, windowClass] : registry.classes) {
    LeaveName(&windowClass->own);
    LeaveName(&windowClass->common);
  }
}

// A class's sockets, this process's own one listening. Null with the last error.
std::unique_ptr<WindowClass> OpenClass(const char* className, WindowProc procedure) {
  auto windowClass = std::unique_ptr<WindowClass>(new (std::nothrow) WindowClass);
  if (windowClass == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  windowClass->procedure = procedure;
  windowClass->pollFd = epoll_create1(EPOLL_CLOEXEC);
  bool named = windowClass->pollFd >= 0 &&
               NameSocket(className, getpid(), windowClass->pollFd, &windowClass->own) &&
               NameSocket(className, 0, windowClass->pollFd, &windowClass->common);
  if (windowClass->pollFd < 0) SetLastError(kErrorNotEnoughMemory);
  if (!named || !TakeName(&windowClass->own)) {
    CloseClass(windowClass.get());
    return nullptr;
  }
  TakeName(&windowClass->common);  // another process may have it
  posix::GuardFile(&windowClass->own.guard);
  posix::GuardFile(&windowClass->common.guard);
  return windowClass;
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

void ServeConnection(WindowObject* window, int listenFd) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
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

// The connections waiting on the window's sockets; a procedure may destroy it.
void ServeWindow(WindowObject* window) {
  epoll_event ready[2];
  int n = epoll_wait(window->pollFd, ready, 2, 0);
  for (int i = 0; i < n && !threadLoop.quit && IsThreadWindow(window); ++i)
    ServeConnection(window, ready[i].data.fd);
}

// As Windows sends power messages to every top-level window.
void Broadcast(const posix::PowerNotice& notice) {
  const std::vector<WindowObject*> windows = threadLoop.windows;
  for (WindowObject* window : windows) {
    if (threadLoop.quit) return;
    if (IsThreadWindow(window))
      window->procedure(window, notice.message, notice.wParam, notice.lParam);
  }
}

posix::LogindWatch* OpenThreadLogindWatch() {
  if (threadLoop.windows.empty()) return nullptr;
  return posix::OpenLogindWatch(program_invocation_short_name,
                                threadLoop.windows.front()->title.c_str());
}

// Gives the watch, or null once it has ended.
posix::LogindWatch* ServeLogindNotices(posix::LogindWatch* logind) {
  std::vector<posix::PowerNotice> notices;
  bool alive = posix::ServeLogind(logind, &notices);
  for (const posix::PowerNotice& notice : notices) {
    if (threadLoop.quit) break;
    Broadcast(notice);
    posix::LogindNoticeAnswered(logind, notice);
  }
  if (alive) return logind;
  posix::CloseLogindWatch(logind);
  return nullptr;
}

}  // namespace

Instance ProgramInstance() {
  static char token;
  return &token;
}

bool RegisterWindowClass(const char* className, WindowProc procedure, Instance) {
  if (className == nullptr || procedure == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  if (registry.classes.count(className) != 0) {
    SetLastError(kErrorClassAlreadyExists);
    return false;
  }
  std::unique_ptr<WindowClass> windowClass = OpenClass(className, procedure);
  if (windowClass == nullptr) return false;
  registry.classes[className] = std::move(windowClass);
  if (!registry.exitHookSet) registry.exitHookSet = atexit(LeaveNamesAtExit) == 0;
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
  CloseClass(it->second.get());
  registry.classes.erase(it);
  return true;
}

Window NewTopWindow(const char* className, const char* title, Instance) {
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
  auto* window = new (std::nothrow) WindowObject{windowClass->pollFd, windowClass->procedure,
                                                 std::string(className), title ? title : ""};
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

// Polls the windows' sockets, the events directory's guard and, while the loop
// runs, logind on the system bus.
uintptr_t RunMessageLoop() {
  posix::LogindWatch* logind = OpenThreadLogindWatch();
  std::vector<pollfd> fds;
  std::vector<WindowObject*> polled;
  while (!threadLoop.quit) {
    polled = threadLoop.windows;
    fds.clear();
    for (WindowObject* window : polled)
      fds.push_back({window->pollFd, POLLIN, 0});
    fds.push_back({posix::GuardDescriptor(), POLLIN, 0});
    int timeoutMs = -1;
    fds.push_back(logind ? posix::LogindPollTarget(logind, &timeoutMs) : pollfd{-1, 0, 0});
    if (poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      posix::CloseLogindWatch(logind);
      return 0;
    }
    for (size_t i = 0; i < polled.size() && !threadLoop.quit; ++i) {
      if ((fds[i].revents & POLLIN) && IsThreadWindow(polled[i])) ServeWindow(polled[i]);
    }
    if (fds[polled.size()].revents & POLLIN) posix::ServeGuard();
    if (logind != nullptr && !threadLoop.quit) logind = ServeLogindNotices(logind);
  }
  posix::CloseLogindWatch(logind);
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
  posix::WindowSocketName name;
  if (!posix::WindowSocketAddress(className, 0, &name)) return kErrorInvalidWindowHandle;
  const int64_t deadline = posix::DeadlineAfter(timeoutMs);
  int fd;
  // A full backlog takes no connection until the window's thread accepts one.
  while ((fd = posix::ConnectUnix(name.address)) < 0 && errno == EAGAIN) {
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

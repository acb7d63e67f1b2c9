#include "platform/window.h"

#include <errno.h>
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
#include "platform/internal/events_dir_guard_posix.h"
#include "platform/internal/logind_posix.h"
#include "platform/internal/window_line_posix.h"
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

struct WindowClass {
  WindowProc procedure = nullptr;
  int pollFd = -1;
  posix::ClassSocket own;     // this process's: window.CLASS@PID
  posix::ClassSocket common;  // window.CLASS, while this process has it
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

void CloseClass(WindowClass* windowClass) {
  posix::CloseClassSocket(&windowClass->own);
  posix::CloseClassSocket(&windowClass->common);
  if (windowClass->pollFd >= 0) close(windowClass->pollFd);
}

// At exit the sockets' files go, so that another process of the class can take
// the common name; threads that still run keep their descriptors.
void LeaveNamesAtExit() {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (auto& [name, windowClass] : registry.classes) {
    posix::LeaveName(&windowClass->own);
    posix::LeaveName(&windowClass->common);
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
  if (windowClass->pollFd < 0) SetLastError(kErrorNotEnoughMemory);
  // The common socket may be another process's.
  bool opened =
      windowClass->pollFd >= 0 &&
      posix::OpenClassSocket(className, getpid(), windowClass->pollFd, &windowClass->own) &&
      windowClass->own.held &&
      posix::OpenClassSocket(className, 0, windowClass->pollFd, &windowClass->common);
  if (!opened) {
    CloseClass(windowClass.get());
    return nullptr;
  }
  return windowClass;
}

void ServeConnection(WindowObject* window, int listenFd) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  if (!posix::PeerIsThisUser(fd)) {
    close(fd);
    return;
  }
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  if (posix::ReadMessageLine(fd, &message, &wParam, &lParam))
    posix::WriteResultLine(fd, window->procedure(window, message, wParam, lParam));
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
  return posix::ExchangeMessageLine(name.address, message, wParam, lParam, result, timeoutMs);
}

}  // namespace plat

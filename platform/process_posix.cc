#include "platform/process.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/internal/command_line.h"
#include "platform/internal/handle_posix.h"

namespace plat {
namespace posix {
namespace {

constexpr uint32_t kErrorBadExeFormat = 193;

// A started child: its pidfd turns readable when it ends. The child is reaped
// by the exit-code query, or when the handle is closed; one still running then
// is left to the reaper (below), so no zombie outlives its handle for long.
struct ProcessRecord {
  HandleObject base;
  int pidfd;
  pid_t pid;
  std::mutex lock;
  bool reaped;
  int status;
};

void ProcessPollTarget(HandleObject* object, int* fd, short* events) {
  *fd = reinterpret_cast<ProcessRecord*>(object)->pidfd;
  *events = POLLIN;
}

bool ProcessTake(HandleObject*) {
  return true;  // an ended process stays signalled
}

// One thread reaps every child whose handle was closed while it ran: it polls
// their pidfds (a child without one, on a kernel without pidfds, is tried once a
// second), however many there are. Started on first need, it lives to the end
// of the process.
class Reaper {
 public:
  static Reaper& Get() {
    static Reaper& reaper = *new Reaper;
    return reaper;
  }

  // Takes over the pidfd (-1 for none).
  void Adopt(pid_t pid, int pidfd) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!started_ && !Start()) {
      // No thread to be had: the child stays a zombie until this process ends.
      if (pidfd >= 0) close(pidfd);
      return;
    }
    epoll_event ready{};
    ready.events = EPOLLIN;
    ready.data.u64 = static_cast<uint64_t>(pid);
    if (pidfd < 0 || epoll_ctl(pollFd_, EPOLL_CTL_ADD, pidfd, &ready) != 0) {
      if (pidfd >= 0) close(pidfd);
      pidfd = -1;
    }
    orphans_.push_back({pid, pidfd});
  }

 private:
  struct Orphan {
    pid_t pid;
    int pidfd;
  };

  bool Start() {
    pollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (pollFd_ < 0) return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Signals are for the program's own threads.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    pthread_t thread;
    started_ = pthread_create(&thread, &attr, Run, this) == 0;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    pthread_attr_destroy(&attr);
    return started_;
  }

  static void* Run(void* self) {
    static_cast<Reaper*>(self)->Loop();
    return nullptr;
  }

  void Loop() {
    constexpr int kLookMs = 1000;  // for children without a pidfd
    epoll_event ready[16];
    bool look = false;
    for (;;) {
      epoll_wait(pollFd_, ready, 16, look ? kLookMs : -1);
      look = ReapEnded();
    }
  }

  // True while a child without a pidfd is left.
  bool ReapEnded() {
    std::lock_guard<std::mutex> hold(lock_);
    bool look = false;
    for (size_t i = 0; i < orphans_.size();) {
      int status;
      pid_t r;
      while ((r = waitpid(orphans_[i].pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (r == 0) {
        look = look || orphans_[i].pidfd < 0;
        ++i;
        continue;
      }
      if (orphans_[i].pidfd >= 0) close(orphans_[i].pidfd);  // leaves the epoll set too
      orphans_[i] = orphans_.back();
      orphans_.pop_back();
    }
    return look;
  }

  std::mutex lock_;
  bool started_ = false;
  int pollFd_ = -1;
  std::vector<Orphan> orphans_;
};

// Reaps the child if it has ended; true when it is reaped. Called under the lock.
bool TryReap(ProcessRecord* process) {
  if (process->reaped) return true;
  int status;
  pid_t r;
  while ((r = waitpid(process->pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == process->pid) {
    process->reaped = true;
    process->status = status;
  } else if (r < 0) {
    // Not our child any more (reaped elsewhere): nothing left to wait for.
    process->reaped = true;
    process->status = 0;
  }
  return process->reaped;
}

void ProcessDestroy(HandleObject* object) {
  auto* process = reinterpret_cast<ProcessRecord*>(object);
  bool reaped;
  {
    std::lock_guard<std::mutex> guard(process->lock);
    reaped = TryReap(process);
  }
  if (!reaped) {
    Reaper::Get().Adopt(process->pid, process->pidfd);
  } else if (process->pidfd >= 0) {
    close(process->pidfd);
  }
  delete process;
}

const HandleOps kProcessOps = {ProcessPollTarget, ProcessTake, ProcessDestroy};

uint32_t SpawnErrorToCode(int error) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    case ENOEXEC:
      return kErrorBadExeFormat;
    case ENOMEM:
    case E2BIG:
      return kErrorNotEnoughMemory;
    default:
      return kErrorFileNotFound;
  }
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A bare name on the absolute PATH entries; a name with a slash only when it is
// absolute. The working directory is never searched.
bool FindOnPath(const std::string& name, std::string* found) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) {
    if (name[0] != '/') return false;
    *found = name;
    return true;
  }
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string entries = path;
  size_t start = 0;
  while (start <= entries.size()) {
    size_t end = entries.find(':', start);
    if (end == std::string::npos) end = entries.size();
    std::string dir = entries.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
      if (IsExecutableFile(candidate)) {
        *found = candidate;
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

std::vector<char*> BlockEntries(const char* block) {
  std::vector<char*> entries;
  for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1) {
    entries.push_back(const_cast<char*>(p));
  }
  entries.push_back(nullptr);
  return entries;
}

}  // namespace
}  // namespace posix

char* ReadEnvironmentBlock() {
  size_t total = 2;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    total += std::strlen(*e) + 1;
  char* block = new (std::nothrow) char[total];
  if (block == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  char* out = block;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    size_t n = std::strlen(*e) + 1;
    std::memcpy(out, *e, n);
    out += n;
  }
  out[0] = '\0';
  out[1] = '\0';
  return block;
}

void ReleaseEnvironmentBlock(char* block) {
  delete[] block;
}

bool SetEnvVar(const char* name, const char* value) {
  return (value == nullptr ? unsetenv(name) : setenv(name, value, 1)) == 0;
}

bool GetEnvVar(const char* name, std::string* value) {
  const char* v = std::getenv(name);
  if (v == nullptr) return false;
  *value = v;
  return true;
}

bool StartProcess(const char* application, char* commandLine, const char* environment,
                  ProcessInfo* info) {
  std::vector<std::string> args;
  if (commandLine != nullptr) args = SplitCommandLine(commandLine);
  std::string program;
  if (application != nullptr) {
    program = application;
    if (args.empty()) args.push_back(program);
  } else if (args.empty() || !posix::FindOnPath(args[0], &program)) {
    SetLastError(kErrorFileNotFound);
    return false;
  }
  if (program.empty()) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (environment != nullptr) envp = posix::BlockEntries(environment);

  // Allocated first, so a started child always gets its handle.
  auto* process =
      new (std::nothrow) posix::ProcessRecord{{&posix::kProcessOps}, -1, 0, {}, false, 0};
  if (process == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(),
                       environment != nullptr ? envp.data() : environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    delete process;
    SetLastError(posix::SpawnErrorToCode(rc));
    return false;
  }
  process->pid = pid;
  process->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  info->process.reset(posix::ToHandle<Process>(&process->base));
  info->processId = static_cast<uint32_t>(pid);
  return true;
}

bool ProcessExitCode(Process handle, uint32_t* code) {
  auto* process = posix::ObjectOfKind<posix::ProcessRecord>(handle, &posix::kProcessOps);
  if (process == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  std::lock_guard<std::mutex> guard(process->lock);
  if (!posix::TryReap(process)) {
    *code = kStillActive;
  } else if (WIFSIGNALED(process->status)) {
    *code = 128 + static_cast<uint32_t>(WTERMSIG(process->status));
  } else {
    *code = static_cast<uint32_t>(WEXITSTATUS(process->status));
  }
  return true;
}

}  // namespace plat

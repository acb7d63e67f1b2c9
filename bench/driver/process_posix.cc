#include "bench/driver/process_posix.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/testing/child.h"

namespace bench {
namespace {

double Ms(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

}  // namespace

int SpawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& dir, const std::string& logPath) {
  // The child gets none of the driver's descriptors: its own are counted.
  return plat::testing::SpawnWithOutputFile({argv, true, environment, dir}, logPath);
}

bool WaitProgram(int pid, uint32_t timeoutMs, Usage* usage, int* exitCode) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    rusage counted{};
    pid_t r = wait4(pid, &status, WNOHANG, &counted);
    if (r == pid) {
      usage->cpuMs = Ms(counted.ru_utime) + Ms(counted.ru_stime);
      usage->wakeUps = counted.ru_nvcsw + counted.ru_nivcsw;
      *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (r < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void KillProgram(int pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

void IgnoreBrokenPipes() {
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace bench

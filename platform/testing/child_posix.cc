#include "platform/testing/child.h"
#include "platform/testing/child_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace plat::testing {

struct Child {
  pid_t pid = 0;
  bool ended = false;
  int exitCode = -1;
  ChildStreams streams;
  std::atomic<bool> stop{false};
  std::thread outReader, errReader;
};

namespace {

void ReadStream(Child* child, int fd, std::string* into) {
  char buffer[4096];
  while (!child->stop.load()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    AppendToStream(child->streams, into, buffer, static_cast<size_t>(n));
  }
  close(fd);
  StreamClosed(child->streams);
}

bool Reap(Child* child, int flags) {
  if (child->ended) return true;
  int status;
  pid_t r;
  while ((r = waitpid(child->pid, &status, flags)) < 0 && errno == EINTR) {
  }
  if (r != child->pid) return false;
  child->ended = true;
  child->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

}  // namespace

Child* StartChild(const ChildSpec& setup) {
  if (setup.argv.empty()) return nullptr;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (!setup.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, setup.workingDirectory.c_str());
  }
  std::vector<std::string> args = setup.argv;
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = setup.environment;
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(),
                       setup.replaceEnvironment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    return nullptr;
  }
  auto* child = new Child;
  child->pid = pid;
  child->outReader = std::thread(ReadStream, child, out[0], &child->streams.out);
  child->errReader = std::thread(ReadStream, child, err[0], &child->streams.err);
  return child;
}

bool WaitChild(Child* child, uint32_t timeoutMs) {
  uint64_t deadline = GetTickCount() + timeoutMs;
  while (!Reap(child, WNOHANG)) {
    if (GetTickCount() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The streams may stay open in a program the child started; wait a little only.
  WaitStreamsClosed(child, 2000);
  return true;
}

void KillChild(Child* child) {
  if (!child->ended) kill(child->pid, SIGKILL);
}

int ChildExitCode(Child* child) {
  Reap(child, WNOHANG);
  return child->ended ? child->exitCode : -1;
}

int ChildProcessId(const Child* child) {
  return static_cast<int>(child->pid);
}

ChildStreams& StreamsOf(Child* child) {
  return child->streams;
}

void ReleaseChild(Child* child) {
  if (child == nullptr) return;
  if (!child->ended) {
    kill(child->pid, SIGKILL);
    Reap(child, 0);
  }
  child->stop.store(true);
  child->outReader.join();
  child->errReader.join();
  delete child;
}

std::vector<std::string> WithoutPrivileges() {
  if (geteuid() != 0) return {};
  // Without capabilities root is held to the permission bits like any owner.
  return {"/usr/bin/setpriv", "--inh-caps=-all", "--ambient-caps=-all", "--bounding-set=-all",
          "--"};
}

}  // namespace plat::testing

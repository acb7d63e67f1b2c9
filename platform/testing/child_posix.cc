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

// The argument vector and environment of setup as posix_spawn takes them; they
// point into setup.
struct SpawnVectors {
  std::vector<char*> argv;
  std::vector<char*> envp;

  explicit SpawnVectors(const ChildSpec& setup) {
    for (const std::string& a : setup.argv)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : setup.environment)
      envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  char** Environment(const ChildSpec& setup) {
    return setup.replaceEnvironment ? envp.data() : environ;
  }
};

// Spawns with the actions, to which it adds the working directory.
pid_t Spawn(const ChildSpec& setup, posix_spawn_file_actions_t* actions) {
  if (!setup.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(actions, setup.workingDirectory.c_str());
  }
  SpawnVectors vectors(setup);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, setup.argv[0].c_str(), actions, nullptr, vectors.argv.data(),
                       vectors.Environment(setup));
  posix_spawn_file_actions_destroy(actions);
  return rc == 0 ? pid : -1;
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
  pid_t pid = Spawn(setup, &actions);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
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

void PauseChild(Child* child, bool paused) {
  if (!child->ended) kill(child->pid, paused ? SIGSTOP : SIGCONT);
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

int SpawnWithOutputFile(const ChildSpec& setup, const std::string& outputFile) {
  if (setup.argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  return Spawn(setup, &actions);
}

std::vector<std::string> WithoutPrivileges() {
  if (geteuid() != 0) return {};
  // Without capabilities root is held to the permission bits like any owner.
  return {"/usr/bin/setpriv", "--inh-caps=-all", "--ambient-caps=-all", "--bounding-set=-all",
          "--"};
}

}  // namespace plat::testing

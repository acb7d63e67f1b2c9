// Child programs for tests: started with an argument vector, an optional
// environment and working directory, their standard output and error captured.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::testing {

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0]: the program's path, used as given
  bool replaceEnvironment = false;
  std::vector<std::string> environment;  // NAME=value, used when replaceEnvironment
  std::string workingDirectory;          // empty: the caller's
};

struct Child;

// Null when the program cannot be started. Standard input is the null device.
Child* StartChild(const ChildSpec& setup);
// True once the child has ended (then its output is collected up to the end of
// its streams, or for a short while when a program it started holds them open).
bool WaitChild(Child* child, uint32_t timeoutMs);
void KillChild(Child* child);
// Stops every thread of the running child until it is resumed, so that a test can
// hold it between two steps of an exchange.
void PauseChild(Child* child, bool paused);
// The exit code once ended, else -1.
int ChildExitCode(Child* child);
// The child's process id.
int ChildProcessId(const Child* child);
// What the child has written so far.
std::string ChildOutput(Child* child);
std::string ChildErrors(Child* child);
// Waits until seen() holds for what the child has written (woken as it writes),
// and gives up once the child's streams have closed or the time has run out;
// whether seen() held. For a readiness line, or the Nth line of some kind.
bool WaitChildOutput(Child* child, const std::function<bool(const std::string&)>& seen,
                     uint32_t timeoutMs);
bool WaitChildErrors(Child* child, const std::function<bool(const std::string&)>& seen,
                     uint32_t timeoutMs);
// Kills the child if it still runs, and releases everything.
void ReleaseChild(Child* child);

struct ChildResult {
  bool started = false;
  bool ended = false;  // false: the time ran out and the child was killed
  int exitCode = -1;
  std::string out;
  std::string err;
};
ChildResult RunChild(const ChildSpec& setup, uint32_t timeoutMs);

// POSIX: starts the program of setup with standard input the null device and
// standard output and error written to outputFile (made anew), and none of the
// caller's other descriptors; for programs that run beside a test and are waited
// for by their process id. The process id, or -1.
int SpawnWithOutputFile(const ChildSpec& setup, const std::string& outputFile);

// POSIX: the words that put before a program's argument vector run it as this
// user but without the privileges that pass over file permissions (root's
// capabilities); none for a user who has no such privileges.
std::vector<std::string> WithoutPrivileges();

// Environment entries of the caller with the named variables replaced or added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

}  // namespace plat::testing

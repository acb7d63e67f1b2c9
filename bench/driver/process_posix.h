// The programs under measurement, started and ended by their process ids, and
// what the kernel counted for them once they ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Usage {
  double cpuMs = 0;  // user and system time of every thread
  long wakeUps = 0;  // voluntary and involuntary context switches
};

// Starts argv[0] with exactly this environment in dir, standard input the null
// device and both output streams appended to logPath. Gives the process id, or -1.
int SpawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& dir, const std::string& logPath);
// True once the process ended within the time; then *usage and *exitCode are filled.
bool WaitProgram(int pid, uint32_t timeoutMs, Usage* usage, int* exitCode);
// Kills the process and collects it.
void KillProgram(int pid);
// A client that goes away in the middle of a send must not end the benchmark.
void IgnoreBrokenPipes();

}  // namespace bench

#include "bench/driver/proc_stats.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace bench {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string ProcDir(int pid) {
  return "/proc/" + std::to_string(pid);
}

}  // namespace

uint64_t CpuNs(int pid) {
  uint64_t total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator(ProcDir(pid) + "/task", error)) {
    // The first field of schedstat is the thread's time on a CPU in ns.
    std::ifstream in(task.path() / "schedstat");
    uint64_t ns = 0;
    if (in >> ns) total += ns;
  }
  return total;
}

uint64_t SettledCpuNs(int pid, uint32_t quietMs, uint32_t limitMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  uint64_t last = CpuNs(pid);
  Clock::time_point quietSince = Clock::now();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    uint64_t now = CpuNs(pid);
    Clock::time_point at = Clock::now();
    if (now != last) {
      last = now;
      quietSince = at;
    } else if (at - quietSince >= std::chrono::milliseconds(quietMs)) {
      return now;
    }
    if (at >= deadline) return now;
  }
}

int OpenDescriptors(int pid) {
  int count = 0;
  std::error_code error;
  for (fs::directory_iterator it(ProcDir(pid) + "/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

long VoluntarySwitches(int pid) {
  long total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator(ProcDir(pid) + "/task", error)) {
    std::ifstream in(task.path() / "status");
    for (std::string key; in >> key;) {
      long count = 0;
      if (key == "voluntary_ctxt_switches:" && in >> count) total += count;
      in.ignore(1 << 20, '\n');
    }
  }
  return total;
}

long RollupKb(int pid, const std::string& field) {
  std::ifstream in(ProcDir(pid) + "/smaps_rollup");
  for (std::string key; in >> key;) {
    long kb = 0;
    if (key == field + ":" && in >> kb) return kb;
    in.ignore(1 << 20, '\n');
  }
  return -1;
}

}  // namespace bench

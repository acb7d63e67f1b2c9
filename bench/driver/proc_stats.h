// What /proc tells of a running process: the CPU time of its threads to the
// nanosecond, their wake-ups, its open descriptors, and its proportional set size.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The time on a CPU of every thread the process has now.
uint64_t CpuNs(int pid);
// CpuNs once no thread has run for quietMs, or when limitMs ran out.
uint64_t SettledCpuNs(int pid, uint32_t quietMs = 10, uint32_t limitMs = 10000);
int OpenDescriptors(int pid);
// The voluntary context switches of every thread the process has now: its
// wake-ups from waits.
long VoluntarySwitches(int pid);
// A field of smaps_rollup ("Pss", "Pss_Anon"), in KiB; -1 when it cannot be read.
long RollupKb(int pid, const std::string& field);

}  // namespace bench

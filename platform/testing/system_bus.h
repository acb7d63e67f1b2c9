// POSIX only: a private system bus for tests of logind's power notices. It runs
// dbus-daemon with a configuration of its own (a system bus that lets everyone
// in) listening in a test's directory and, when asked, a stand-in for logind's
// manager object on it (logind_standin.py, run by the system's python3 with
// python3-dbus and python3-gi), which records Inhibit calls and the release of
// each lock and emits the signals on request. Both end by their process ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::testing {

struct SystemBus;

struct InhibitCall {
  std::string what;
  std::string who;
  std::string why;
  std::string mode;
};

// Null when the bus or the stand-in did not come up in time; *failure says why.
SystemBus* StartSystemBus(const std::string& directory, bool withLogind, std::string* failure);
void StopSystemBus(SystemBus* bus);
// Starts the logind stand-in on a bus that has none (again after it was
// stopped: a logind that comes late, or restarts); false with *failure.
bool StartLogindStandIn(SystemBus* bus, std::string* failure);
// Ends the stand-in by its process; its lock descriptors go with it.
void StopLogindStandIn(SystemBus* bus);
// For DBUS_SYSTEM_BUS_ADDRESS.
std::string SystemBusAddress(const SystemBus* bus);

// Emits the signal and gives true once the stand-in has sent it.
bool EmitPrepareForSleep(SystemBus* bus, bool start, uint32_t timeoutMs);
bool EmitPrepareForShutdown(SystemBus* bus, bool start, uint32_t timeoutMs);

// The Inhibit calls once there are at least count of them, or those there are
// when the time ran out.
std::vector<InhibitCall> WaitInhibitCalls(SystemBus* bus, size_t count, uint32_t timeoutMs);
// Whether the lock of the Nth Inhibit call (from 1) is let go within the time.
bool WaitLockReleased(SystemBus* bus, int number, uint32_t timeoutMs);
// What the stand-in wrote, for failure messages.
std::string StandInLog(SystemBus* bus);

}  // namespace plat::testing

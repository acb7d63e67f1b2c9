// A private CUPS scheduler for tests: its own configuration, spool, state and
// socket in a temporary directory, and a private system bus (a dbus-daemon of
// type system) that the scheduler's D-Bus notifier talks to. Run as root, the
// scheduler drops to the user lp. Every process is ended by its process id.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace plat::testing {

struct SystemBus;

struct PrivateCupsd {
  std::string dir;
  std::string socket;      // the scheduler's socket: what CUPS_SERVER names
  std::string busAddress;  // the private system bus
  int schedulerPid = -1;
  SystemBus* bus = nullptr;
};

// Whether this machine has a scheduler and a bus daemon to start.
bool CupsdInstalled();

// Starts the bus and the scheduler; false (with nothing left running) and why
// when they could not be started within a few seconds.
bool StartPrivateCupsd(const std::string& tag, PrivateCupsd* cupsd, std::string* why);
// Ends both and removes the directory.
void StopPrivateCupsd(PrivateCupsd* cupsd);

// Ends the scheduler alone (its state stays), and starts it again.
bool StopScheduler(PrivateCupsd* cupsd);
bool StartScheduler(PrivateCupsd* cupsd, std::string* why);

// CUPS_SERVER for the scheduler and DBUS_SYSTEM_BUS_ADDRESS: the private bus
// when withBus, else a bus address where nothing listens.
std::vector<std::string> CupsClientEnvironment(const PrivateCupsd& cupsd, bool withBus);

// Runs a CUPS program (lpadmin, cupsdisable, lp, cancel ...) against the
// scheduler, bounded; true when it ended with 0. *output gets what it wrote.
bool RunCupsCommand(const PrivateCupsd& cupsd, const std::vector<std::string>& argv,
                    std::string* output = nullptr);

// How many IPP requests of each operation (CUPS-Get-Printers, ...) the
// scheduler has logged in its access log since it started.
std::map<std::string, int> IppRequestCounts(const PrivateCupsd& cupsd);

// Stops the scheduler, writes count raw queues named prefix001, prefix002 ...
// (socket://127.0.0.1:9100, idle and accepting) straight into its state, and
// starts it again: much faster than an lpadmin for each.
bool WriteQueues(PrivateCupsd* cupsd, const std::string& prefix, int count, std::string* why);

// The ids of every subscription the scheduler holds, asked with ipptool.
std::vector<int> SubscriptionIds(const PrivateCupsd& cupsd);

}  // namespace plat::testing

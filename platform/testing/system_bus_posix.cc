#include "platform/testing/system_bus.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/testing/child.h"
#include "platform/testing/scratch.h"

namespace plat::testing {

struct SystemBus {
  std::string address;
  std::string commands;  // the stand-in's command FIFO
  Child* daemon = nullptr;
  Child* logind = nullptr;
};

namespace {

constexpr uint32_t kStartMs = 10000;

std::string Configuration(const std::string& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>system</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow user=\"*\"/>\n"
         "    <allow own=\"*\"/>\n"
         "    <allow send_destination=\"*\"/>\n"
         "    <allow receive_sender=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "/usr/bin/" + name;
}

// The stand-in's lines, each split at its tabs.
std::vector<std::vector<std::string>> Records(const std::string& output) {
  std::vector<std::vector<std::string>> records;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t'))
      fields.push_back(field);
    if (!fields.empty()) records.push_back(fields);
  }
  return records;
}

size_t CountRecords(const std::string& output, const std::string& kind) {
  size_t count = 0;
  for (const auto& record : Records(output)) {
    if (record[0] == kind) ++count;
  }
  return count;
}

bool Emit(SystemBus* bus, const std::string& kind, bool start, uint32_t timeoutMs) {
  if (bus->logind == nullptr) return false;
  size_t before = CountRecords(ChildOutput(bus->logind), "emitted");
  int fd = open(bus->commands.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::string line = kind + (start ? " 1\n" : " 0\n");
  bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return written &&
         WaitChildOutput(
             bus->logind,
             [&](const std::string& out) { return CountRecords(out, "emitted") > before; },
             timeoutMs);
}

}  // namespace

SystemBus* StartSystemBus(const std::string& directory, bool withLogind, std::string* failure) {
  auto* bus = new SystemBus;
  const std::string config = directory + "/system-bus.conf";
  const std::string socket = directory + "/system_bus_socket";
  bus->address = "unix:path=" + socket;
  bus->commands = directory + "/logind-commands";
  WriteWholeFile(config, Configuration(socket));
  ChildSpec daemon;
  daemon.argv = {FindProgram("dbus-daemon"), "--config-file=" + config, "--nofork", "--nopidfile",
                 "--print-address=1"};
  bus->daemon = StartChild(daemon);
  auto printed = [](const std::string& out) { return out.find('\n') != std::string::npos; };
  if (bus->daemon == nullptr || !WaitChildOutput(bus->daemon, printed, kStartMs)) {
    *failure = "dbus-daemon did not start: " + (bus->daemon ? ChildErrors(bus->daemon) : "");
    StopSystemBus(bus);
    return nullptr;
  }
  if (withLogind && !StartLogindStandIn(bus, failure)) {
    StopSystemBus(bus);
    return nullptr;
  }
  return bus;
}

bool StartLogindStandIn(SystemBus* bus, std::string* failure) {
  if (bus->logind != nullptr) return true;
  if (mkfifo(bus->commands.c_str(), 0600) != 0 && errno != EEXIST) {
    *failure = "no command FIFO for the logind stand-in";
    return false;
  }
  ChildSpec logind;
  logind.argv = {"/usr/bin/python3", LOGIND_STANDIN_SCRIPT, bus->address, bus->commands};
  bus->logind = StartChild(logind);
  auto ready = [](const std::string& out) { return out.find("ready\n") != std::string::npos; };
  if (bus->logind == nullptr || !WaitChildOutput(bus->logind, ready, kStartMs)) {
    *failure =
        "the logind stand-in did not start: " + (bus->logind ? ChildErrors(bus->logind) : "");
    StopLogindStandIn(bus);
    return false;
  }
  return true;
}

void StopLogindStandIn(SystemBus* bus) {
  ReleaseChild(bus->logind);
  bus->logind = nullptr;
}

void StopSystemBus(SystemBus* bus) {
  if (bus == nullptr) return;
  ReleaseChild(bus->logind);
  ReleaseChild(bus->daemon);
  delete bus;
}

std::string SystemBusAddress(const SystemBus* bus) {
  return bus->address;
}

bool EmitPrepareForSleep(SystemBus* bus, bool start, uint32_t timeoutMs) {
  return Emit(bus, "sleep", start, timeoutMs);
}

bool EmitPrepareForShutdown(SystemBus* bus, bool start, uint32_t timeoutMs) {
  return Emit(bus, "shutdown", start, timeoutMs);
}

std::vector<InhibitCall> WaitInhibitCalls(SystemBus* bus, size_t count, uint32_t timeoutMs) {
  std::vector<InhibitCall> calls;
  if (bus->logind == nullptr) return calls;
  WaitChildOutput(
      bus->logind, [&](const std::string& out) { return CountRecords(out, "inhibit") >= count; },
      timeoutMs);
  for (const auto& record : Records(ChildOutput(bus->logind))) {
    if (record[0] == "inhibit" && record.size() == 6)
      calls.push_back({record[2], record[3], record[4], record[5]});
  }
  return calls;
}

bool WaitLockReleased(SystemBus* bus, int number, uint32_t timeoutMs) {
  if (bus->logind == nullptr) return false;
  const std::string line = "released\t" + std::to_string(number) + "\n";
  return WaitChildOutput(
      bus->logind, [&](const std::string& out) { return out.find(line) != std::string::npos; },
      timeoutMs);
}

std::string StandInLog(SystemBus* bus) {
  if (bus == nullptr || bus->logind == nullptr) return "(no stand-in)";
  return ChildOutput(bus->logind) + ChildErrors(bus->logind);
}

}  // namespace plat::testing

#include "bench/driver/runs.h"

#include "bench/driver/proc_stats.h"
#include "bench/driver/process_posix.h"
#include "bench/driver/wire.h"
#include "bench/driver/world.h"
#include "platform/net.h"

namespace bench {
namespace {

using scenario::Connection;

// Every wait is bounded; these are far above what the slowest run here needs.
constexpr uint32_t kAcceptMs = 30000;
constexpr uint32_t kOpeningMs = 60000;
constexpr uint32_t kChangeMs = 60000;
constexpr uint32_t kAlertBatchMs = 180000;
constexpr uint32_t kExitMs = 10000;
constexpr uint32_t kSettleLimitMs = 20000;
constexpr double kMiB = 1024.0 * 1024.0;

const std::string kOpeningEnd = "GET ALERTS_ON_OFF\r\n\r\n";
const std::string kMessageEnd = "\r\n\r\n";

std::vector<std::string> Argv(Side side, const Setup& setup, const World& w, uint16_t port) {
  if (side == Side::kProject)
    return {setup.binDir + "/Pelorin", "127.0.0.1:" + std::to_string(port)};
  return {setup.binDir + "/bl_client", std::to_string(port), w.spoolDir, w.registryFile};
}

std::vector<std::string> Environment(Side side, const World& w) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
  if (side == Side::kProject) {
    env.push_back("PELORIN_REGISTRY=" + w.registryFile);
    env.push_back("PELORIN_SPOOLER=dir:" + w.spoolDir);
    env.push_back("PELORIN_EVENTS_DIR=" + w.eventsDir);
  }
  return env;
}

// A ShortDescription of valueSize bytes.
std::string AlertValue(size_t valueSize) {
  std::string value(valueSize, 'x');
  for (size_t i = 0; i < valueSize; ++i)
    value[i] = static_cast<char>('a' + i % 26);
  return value;
}

std::string AlertShow(int id, const std::string& value) {
  return "ALERT SHOW\r\nId=" + std::to_string(id) +
         "\r\nSeverity=WARNING\r\nNotifyBy=POP-UP\r\nPrinterName=P0001\r\n"
         "DriverName=Driver 1\r\nShortDescription=" +
         value + "\r\n\r\n";
}

// A batch of ALERT SHOW messages whose ShortDescription has valueSize bytes,
// about totalBytes in all, and after them a command no client knows: the client
// ends the connection on it, and so tells that it has read the whole batch.
std::string AlertBatch(size_t valueSize, size_t totalBytes) {
  std::string value = AlertValue(valueSize);
  std::string batch;
  for (int id = 1; batch.size() < totalBytes; ++id)
    batch += AlertShow(id, value);
  return batch + "NOPE\r\n";
}

// What one run holds, released in every case.
struct Run {
  World world;
  scenario::Listener listener;
  Connection connection;
  int pid = -1;
  RunFigures figures;

  bool Fail(const std::string& why) {
    figures.ok = false;
    figures.error = why;
    return false;
  }
  ~Run() {
    if (pid > 0) KillProgram(pid);
    scenario::CloseConnection(&connection);
    scenario::StopListener(&listener);
    RemoveWorld(world);
  }
};

bool AcceptAndReadOpening(Run& run, Clock::time_point* accepted, Clock::time_point* first,
                          Clock::time_point* done) {
  if (!scenario::AcceptWithin(run.listener, &run.connection, kAcceptMs)) {
    return run.Fail("no connection");
  }
  *accepted = Clock::now();
  if (!ReadUntil(run.connection, kOpeningEnd, kOpeningMs, &run.figures.opening, first)) {
    return run.Fail("no complete opening");
  }
  *done = Clock::now();
  return true;
}

bool StartAndOpen(Run& run, Side side, const RunPlan& plan, const Setup& setup) {
  std::vector<std::string> argv = Argv(side, setup, run.world, run.listener.port);
  Clock::time_point spawned = Clock::now();
  run.pid = SpawnProgram(argv, Environment(side, run.world), run.world.dir, run.world.logFile);
  if (run.pid < 0) return run.Fail("could not start " + argv[0]);
  Clock::time_point accepted, first, done;
  if (!AcceptAndReadOpening(run, &accepted, &first, &done)) return false;
  run.figures.startToFirstByteMs = MsBetween(spawned, first);
  run.figures.openingMs = MsBetween(accepted, done);
  size_t devices = Occurrences(run.figures.opening, "ENUM DEVICE\r\n");
  size_t queues = Occurrences(run.figures.opening, "\r\nQUEUE ");
  if (devices != static_cast<size_t>(plan.printers) || queues != devices) {
    return run.Fail("the opening has " + std::to_string(devices) + " devices and " +
                    std::to_string(queues) + " queues");
  }
  return true;
}

// Toggles the last printer between idle and printing; each change must bring
// exactly its QUEUE. The first change warms up and is not counted.
bool MeasureChanges(Run& run, const RunPlan& plan) {
  if (plan.printers == 0) return true;
  const int last = plan.printers;
  const std::string nameLine = "\r\nPrinterName=" + PrinterName(last) + "\r\n";
  uint64_t first = 0;
  uint64_t settled = SettledCpuNs(run.pid, 20, kSettleLimitMs);
  for (int i = 0; i <= plan.changes; ++i) {
    bool printing = i % 2 == 0;
    if (!StagePrinter(run.world, last, printing ? 0x400 : 0)) return run.Fail("cannot stage");
    if (i == 1) first = settled;
    Clock::time_point renamed = Clock::now();
    if (!CommitPrinter(run.world, last)) return run.Fail("cannot rename");
    std::string message;
    if (!ReadUntil(run.connection, kMessageEnd, kChangeMs, &message)) {
      return run.Fail("no QUEUE after change " + std::to_string(i));
    }
    Clock::time_point read = Clock::now();
    std::string header = printing ? "QUEUE PRINTING" : "QUEUE IDLE";
    if (message.rfind(header + nameLine, 0) != 0) return run.Fail("unexpected: " + message);
    settled = SettledCpuNs(run.pid, 10, kSettleLimitMs);
    if (i > 0) run.figures.latenciesMs.push_back(MsBetween(renamed, read));
  }
  if (plan.changes > 0) {
    run.figures.cpuPerChangeMs = static_cast<double>(settled - first) / 1e6 / plan.changes;
  }
  return true;
}

// After the client ended the connection: its next one, for what follows.
bool Reconnect(Run& run) {
  scenario::CloseConnection(&run.connection);
  Clock::time_point accepted, first, done;
  return AcceptAndReadOpening(run, &accepted, &first, &done);
}

bool MeasureAlerts(Run& run, const RunPlan& plan) {
  for (size_t size : plan.alertSizes) {
    // One alert of the size first, as the changes have one: after a pass over
    // the printers the client's first block of a size takes its memory in fresh
    // pages, once for the connection.
    if (!scenario::SendBytes(run.connection, AlertShow(0, AlertValue(size)))) {
      return run.Fail("ALERT not sent");
    }
    std::string batch = AlertBatch(size, plan.alertBytes);
    uint64_t before = SettledCpuNs(run.pid, 20, kSettleLimitMs);
    if (!scenario::SendBytes(run.connection, batch)) return run.Fail("ALERT batch not sent");
    if (!scenario::WaitPeerClosed(run.connection, kAlertBatchMs)) {
      return run.Fail("the connection stayed open after the ALERT batch");
    }
    uint64_t after = SettledCpuNs(run.pid, 20, kSettleLimitMs);
    double mib = static_cast<double>(batch.size()) / kMiB;
    run.figures.alertCpuMsPerMiB.push_back(static_cast<double>(after - before) / 1e6 / mib);
    if (!Reconnect(run)) return false;
  }
  return true;
}

// Small alerts at once and the unknown command: from the send to the close, each
// alert's settings reads included.
bool MeasureAlertsAtOnce(Run& run, const RunPlan& plan) {
  if (plan.alerts == 0) return true;
  std::string batch;
  for (int id = 1; id <= plan.alerts; ++id)
    batch += AlertShow(id, "Paper low");
  batch += "NOPE\r\n";
  Clock::time_point sent = Clock::now();
  if (!scenario::SendBytes(run.connection, batch)) return run.Fail("alerts not sent");
  if (!scenario::WaitPeerClosed(run.connection, kAlertBatchMs)) {
    return run.Fail("the connection stayed open after the alerts");
  }
  run.figures.alertsToCloseMs = MsBetween(sent, Clock::now());
  return Reconnect(run);
}

// The client closes its side on QUIT and waits for the server's close before it
// ends; the server closes as soon as it sees that.
bool Quit(Run& run) {
  if (!scenario::SendBytes(run.connection, "QUIT\r\n")) return run.Fail("QUIT not sent");
  scenario::WaitPeerClosed(run.connection, kExitMs);
  scenario::CloseConnection(&run.connection);
  Usage usage;
  int exitCode = -1;
  if (!WaitProgram(run.pid, kExitMs, &usage, &exitCode)) return run.Fail("did not end on QUIT");
  run.pid = -1;
  return exitCode == 0 || run.Fail("ended with " + std::to_string(exitCode));
}

}  // namespace

RunFigures RunOnce(Side side, const RunPlan& plan, const Setup& setup, const std::string& tag) {
  Run run;
  if (!MakeWorld(setup.scratch, tag, plan.printers, &run.world) ||
      (plan.registryKeys > 0 && !AddRegistryKeys(run.world, plan.registryKeys))) {
    run.Fail("cannot make the world");
    return run.figures;
  }
  if (!scenario::StartListener(&run.listener)) {
    run.Fail("cannot listen");
    return run.figures;
  }
  if (StartAndOpen(run, side, plan, setup) && MeasureChanges(run, plan) &&
      MeasureAlerts(run, plan) && MeasureAlertsAtOnce(run, plan)) {
    run.figures.descriptors = OpenDescriptors(run.pid);
    run.figures.pssKb = RollupKb(run.pid, "Pss");
    run.figures.anonPssKb = RollupKb(run.pid, "Pss_Anon");
    run.figures.ok = Quit(run);
  }
  return run.figures;
}

}  // namespace bench

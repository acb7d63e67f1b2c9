#include "bench/driver/cups_runs.h"

#include <filesystem>
#include <map>

#include "bench/driver/process_posix.h"
#include "bench/driver/wire.h"
#include "platform/testing/private_cupsd_posix.h"
#include "platform/testing/scratch.h"
#include "tests/client_scenario/scripted_server.h"

namespace bench {
namespace {

namespace pt = plat::testing;

constexpr uint32_t kAcceptMs = 10000;
constexpr uint32_t kOpeningMs = 30000;
constexpr uint32_t kExitMs = 10000;
const std::string kOpeningEnd = "GET ALERTS_ON_OFF\r\n\r\n";

int RequestsSince(const pt::PrivateCupsd& cupsd, std::map<std::string, int>* before) {
  std::map<std::string, int> now = pt::IppRequestCounts(cupsd);
  int made = 0;
  for (const auto& [operation, count] : now)
    made += count - (*before)[operation];
  *before = std::move(now);
  return made;
}

bool OpenClient(const pt::PrivateCupsd& cupsd, const std::string& binDir, const std::string& dir,
                CupsFigures* f) {
  scenario::Listener listener;
  if (!scenario::StartListener(&listener)) {
    f->error = "no listener";
    return false;
  }
  std::vector<std::string> env = pt::CupsClientEnvironment(cupsd, true);
  env.insert(env.end(), {"PATH=/usr/bin:/bin", "LC_ALL=C", "PELORIN_SPOOLER=cups",
                         "PELORIN_REGISTRY=" + dir + "/registry.reg",
                         "PELORIN_EVENTS_DIR=" + dir + "/events"});
  int pid = SpawnProgram({binDir + "/Pelorin", "127.0.0.1:" + std::to_string(listener.port)}, env,
                         dir, dir + "/client.log");
  scenario::Connection connection;
  std::string opening;
  bool ok = pid > 0 && scenario::AcceptWithin(listener, &connection, kAcceptMs);
  Clock::time_point accepted = Clock::now();
  ok = ok && ReadUntil(connection, kOpeningEnd, kOpeningMs, &opening);
  if (ok) f->openingMs = MsBetween(accepted, Clock::now());
  if (!ok) f->error = "no complete opening from the client";
  if (ok) {
    scenario::SendBytes(connection, "QUIT\r\n");
    scenario::WaitPeerClosed(connection, kExitMs);
  }
  Usage usage;
  int code = 0;
  if (pid > 0 && !WaitProgram(pid, kExitMs, &usage, &code)) KillProgram(pid);
  scenario::CloseConnection(&connection);
  scenario::StopListener(&listener);
  return ok;
}

bool RunLpstat(const pt::PrivateCupsd& cupsd, CupsFigures* f) {
  Clock::time_point began = Clock::now();
  std::string output;
  bool ok = pt::RunCupsCommand(cupsd, {"lpstat", "-l", "-p"}, &output);
  f->lpstatMs = MsBetween(began, Clock::now());
  if (!ok) f->error = "lpstat failed: " + output.substr(0, 200);
  return ok;
}

}  // namespace

std::vector<CupsFigures> RunCupsOpenings(const std::string& binDir, const std::string& scratch,
                                         int queues, int repetitions) {
  std::vector<CupsFigures> runs(repetitions);
  if (!pt::CupsdInstalled()) {
    for (CupsFigures& f : runs)
      f.error = "no cupsd here";
    return runs;
  }
  pt::PrivateCupsd cupsd;
  std::string why;
  if (!pt::StartPrivateCupsd("bench", &cupsd, &why) ||
      !pt::WriteQueues(&cupsd, "Q", queues, &why)) {
    for (CupsFigures& f : runs)
      f.error = why;
    pt::StopPrivateCupsd(&cupsd);
    return runs;
  }
  std::map<std::string, int> counts = pt::IppRequestCounts(cupsd);
  for (int r = 0; r < repetitions; ++r) {
    CupsFigures& f = runs[r];
    std::string dir = scratch + "/cups-" + std::to_string(r);
    std::error_code error;
    std::filesystem::create_directories(dir + "/events", error);
    std::filesystem::permissions(dir + "/events", std::filesystem::perms::owner_all, error);
    if (!OpenClient(cupsd, binDir, dir, &f)) continue;
    f.openingRequests = RequestsSince(cupsd, &counts);
    if (!RunLpstat(cupsd, &f)) continue;
    f.lpstatRequests = RequestsSince(cupsd, &counts);
    f.ok = true;
  }
  pt::StopPrivateCupsd(&cupsd);
  return runs;
}

}  // namespace bench

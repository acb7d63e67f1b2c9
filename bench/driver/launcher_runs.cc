/*
 * Runs the project's launcher and its baseline for every repetition at once and records time, CPU
 * and wake-ups. Start gives each run its own directory with a registry lacking the runtime's key,
 * and spawns the program; Finish waits for it and fills in the figures. A run that fails leaves
 * its reason in its own figures.
 */
#include "bench/driver/launcher_runs.h"

#include <filesystem>

#include "bench/driver/process_posix.h"
#include "bench/driver/wire.h"
#include "platform/testing/scratch.h"

namespace bench {
namespace {

namespace pt = plat::testing;

// 20 s of waiting and the patcher's start; far less than this.
constexpr uint32_t kLauncherMs = 60000;
const char* const kMissingKey = "SOFTWARE\\Dunmere\\Bench\\NoRuntime";

struct Started {
  int pid = -1;
  Clock::time_point at;
  LauncherFigures* figures = nullptr;
};

std::vector<std::string> Argv(Side side, const Setup& setup, const std::string& dir) {
  if (side == Side::kProject) return {setup.binDir + "/update_quillet", dir + "/bench.properties"};
  return {
      setup.binDir + "/bl_launcher", dir + "/registry.reg", kMissingKey, dir, "/bin/true", "patch"};
}

// Both sides get the same files, but the baseline takes its settings from the command line, so the
// properties file matters to the project alone.
Started Start(Side side, const Setup& setup, const std::string& dir, LauncherFigures* figures) {
  std::filesystem::create_directories(dir);
  pt::WriteWholeFile(dir + "/registry.reg", "REGEDIT4\r\n");
  pt::WriteWholeFile(dir + "/bench.properties",
                     std::string("QL_JRE_REGISTRY_KEY=") + kMissingKey +
                         "\nQL_JRE_REGISTRY_VALUE=JavaHome\nQL_DEFAULT_JRE_DIR=" + dir +
                         "\nQL_PATCHER_EXECUTABLE_PATH=/bin/true\nQL_PATCHER_PARAMETERS=patch\n");
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  "PELORIN_REGISTRY=" + dir + "/registry.reg"};
  Started s;
  s.figures = figures;
  s.at = Clock::now();
  s.pid = SpawnProgram(Argv(side, setup, dir), env, dir, dir + "/output.log");
  if (s.pid < 0) figures->error = "could not start";
  return s;
}

void Finish(const Started& s) {
  // The start failed, and Start has already recorded why.
  if (s.pid < 0) return;
  Usage usage;
  int exitCode = -1;
  if (!WaitProgram(s.pid, kLauncherMs, &usage, &exitCode)) {
    // A launcher past its limit is killed, so that it does not outlive the run; its figures stay
    // at zero.
    KillProgram(s.pid);
    s.figures->error = "did not end";
    return;
  }
  s.figures->wallS = MsBetween(s.at, Clock::now()) / 1000;
  s.figures->cpuMs = usage.cpuMs;
  s.figures->wakeUps = static_cast<double>(usage.wakeUps);
  // 1: the patcher was started.
  s.figures->ok = exitCode == 1;
  if (!s.figures->ok) s.figures->error = "exit code " + std::to_string(exitCode);
}

}  // namespace

void RunLaunchers(const Setup& setup, int repetitions, std::vector<LauncherFigures>* project,
                  std::vector<LauncherFigures>* baseline) {
  // Sized before any start, because each Started keeps a pointer to its entry.
  project->assign(repetitions, LauncherFigures{});
  baseline->assign(repetitions, LauncherFigures{});
  std::vector<Started> started;
  for (int r = 0; r < repetitions; ++r) {
    std::string dir = setup.scratch + "/launcher-" + std::to_string(r);
    started.push_back(Start(Side::kProject, setup, dir + "-p", &(*project)[r]));
    started.push_back(Start(Side::kBaseline, setup, dir + "-b", &(*baseline)[r]));
  }
  for (const Started& s : started)
    Finish(s);
}

}  // namespace bench

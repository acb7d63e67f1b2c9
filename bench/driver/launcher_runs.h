// The launcher's wait for a Java runtime that never appears in the registry:
// 10 attempts 2 s apart, then the default directory. Its wake-ups and CPU time,
// beside the baseline that sleeps between attempts.
#pragma once

#include <string>
#include <vector>

#include "bench/driver/runs.h"

namespace bench {

struct LauncherFigures {
  bool ok = false;
  std::string error;
  double wallS = 0;
  double cpuMs = 0;
  double wakeUps = 0;
};

// Runs every repetition of both sides at once: they spend their time asleep.
void RunLaunchers(const Setup& setup, int repetitions, std::vector<LauncherFigures>* project,
                  std::vector<LauncherFigures>* baseline);

}  // namespace bench

// The launcher's one pass: properties, Java runtime, patcher, exit code.
#pragma once

#include "launcher/jre_location.h"

namespace quillet {

// The exit codes of a run.
constexpr int kExitNoPropertiesFile = -1;
constexpr int kExitNoJrePath = -2;
constexpr int kExitPatcherStarted = 1;
constexpr int kExitPatcherNotStarted = 0;
// --help and --version: answered before anything else is looked at.
constexpr int kExitAnswered = 0;

// The clock times the pauses between registry attempts.
int runLauncher(int argc, char** argv, const WaitClock& clock = kSystemClock);

}  // namespace quillet

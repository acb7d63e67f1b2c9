// The launcher's one pass: properties, Java runtime, patcher, exit code.
#pragma once

#include "launcher/jre_location.h"

namespace quillet {

// -1 no properties file, -2 no JRE path, 1 patcher started, 0 its start failed.
// The clock times the pauses between registry attempts.
int runLauncher(int argc, char** argv, const WaitClock& clock = kSystemClock);

}  // namespace quillet

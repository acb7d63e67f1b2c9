// The launcher's one pass: properties, Java runtime, patcher, exit code.
#pragma once

namespace quillet {

// -1 no properties file, -2 no JRE path, 1 patcher started, 0 its start failed.
int runLauncher(int argc, char** argv);

}  // namespace quillet

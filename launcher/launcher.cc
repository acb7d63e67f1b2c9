#include "launcher/launcher.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/debug_log.h"
#include "launcher/jre_location.h"
#include "launcher/patcher.h"
#include "launcher/properties.h"
#include "platform/filesys.h"

namespace quillet {
namespace {

constexpr int kRegistryAttempts = 10;
constexpr int kSecondsBetweenAttempts = 2;

std::string jreFromRegistry(const PropertyTable& table, const WaitClock& clock) {
  std::string jrePath;
  for (int n = 0; jrePath.empty() && n < kRegistryAttempts; ++n) {
    logNumber("Retrieving JRE path from registry, try #", n);
    jrePath = getQuilletJREPath(table.getValue("QL_JRE_REGISTRY_KEY", ""),
                                table.getValue("QL_JRE_REGISTRY_VALUE", ""), "");
    logLine("Results for getQuilletJREPath >>" + jrePath + "<<");
    if (jrePath.empty()) {
      logLine("Delaying - Empty JRE path retrieved...");
      waitSeconds(kSecondsBetweenAttempts, clock);
    }
  }
  return jrePath;
}

}  // namespace

int runLauncher(int argc, char** argv, const WaitClock& clock) {
  if (argc > 1 && std::strcmp(argv[1], "-debug") == 0) {
    std::fputs("ENTERING DEBUG MODE...\n", stderr);
    std::fflush(stderr);
    logState().debugMode = true;
  }
  logLine("Opening properties file...");
  std::FILE* file = openPropertiesFile(argc, argv, "update_quillet.properties");
  if (file == nullptr) {
    logLine("Problems opening properties file...");
    return -1;
  }
  logLine("Loading properties...");
  PropertyTable table;
  table.load(file);
  std::fclose(file);
  logLine("--------------------------- PROPERTIES LOADED ---------------------------");
  if (logState().debugMode) {
    table.dump(stderr);
    std::fflush(stderr);
  }
  logLine("-------------------------------------------------------------------------");

  std::string jrePath = jreFromRegistry(table, clock);
  if (!jrePath.empty()) {
    logLine("JRE path string processing...");
    jrePath += plat::DirectorySeparator() + std::string("bin");
  } else {
    logLine("JRE path not found in registry...");
    std::string defaultDir = table.getValue("QL_DEFAULT_JRE_DIR", "");
    if (!directoryExists(defaultDir)) {
      logLine("Default JRE path not found...");
      return -2;
    }
    logLine("Using default JRE path...");
    jrePath = defaultDir;
  }
  logLine("Running the process...");
  bool created = runPatcher(table.getValue("QL_PATCHER_EXECUTABLE_PATH", ""),
                            table.getValue("QL_PATCHER_PARAMETERS", ""), jrePath);
  return created ? 1 : 0;
}

}  // namespace quillet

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
constexpr const char* kDebugSwitch = "-debug";

constexpr const char kUsage[] =
    "Usage: update_quillet [-debug] [PROPERTIES-FILE...]\n"
    "       update_quillet --help | --version\n"
    "Finds the Java runtime named in the properties file (the first file given that\n"
    "opens, else update_quillet.properties in the working directory) and starts the\n"
    "patcher with that runtime on its PATH.\n"
    "  -debug         write every step on standard error (first argument only)\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n";

// --help, -h and --version, wherever they stand: no properties file is named so.
bool answerAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("update_quillet " PELORIN_VERSION "\n", stdout);
      return true;
    }
  }
  return false;
}

std::string jreFromRegistry(const PropertyTable& table, const WaitClock& clock) {
  std::string jrePath;
  for (int n = 0; jrePath.empty() && n < kRegistryAttempts; ++n) {
    logNumber("Retrieving JRE path from registry, try #", n);
    jrePath = getQuilletJREPath(table.getValue("QL_JRE_REGISTRY_KEY", ""),
                                table.getValue("QL_JRE_REGISTRY_VALUE", ""), "");
    logLine("Results for getQuilletJREPath >>" + jrePath + "<<");
    if (!jrePath.empty() && !usableJrePath(jrePath)) jrePath.clear();
    if (jrePath.empty()) {
      logLine("Delaying - Empty JRE path retrieved...");
      waitSeconds(kSecondsBetweenAttempts, clock);
    }
  }
  return jrePath;
}

}  // namespace

int runLauncher(int argc, char** argv, const WaitClock& clock) {
  if (answerAsked(argc, argv)) {
    std::fflush(stdout);
    return kExitAnswered;
  }
  // The switch is never also tried as a file name: a file called "-debug" in the
  // working directory would otherwise stand in for the one given after it.
  int files = argc;
  char** fileArgs = argv;
  if (argc > 1 && std::strcmp(argv[1], kDebugSwitch) == 0) {
    std::fputs("ENTERING DEBUG MODE...\n", stderr);
    std::fflush(stderr);
    logState().debugMode = true;
    --files;
    ++fileArgs;
  }
  logLine("Opening properties file...");
  std::FILE* file = openPropertiesFile(files, fileArgs, "update_quillet.properties");
  if (file == nullptr) {
    logLine("Problems opening properties file...");
    return kExitNoPropertiesFile;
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
    if (!usableJrePath(defaultDir) || !directoryExists(defaultDir)) {
      logLine("Default JRE path not found...");
      return kExitNoJrePath;
    }
    logLine("Using default JRE path...");
    jrePath = defaultDir;
  }
  logLine("Running the process...");
  bool created = runPatcher(table.getValue("QL_PATCHER_EXECUTABLE_PATH", ""),
                            table.getValue("QL_PATCHER_PARAMETERS", ""), jrePath);
  return created ? kExitPatcherStarted : kExitPatcherNotStarted;
}

}  // namespace quillet

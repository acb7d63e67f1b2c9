/*
 * Prepares the surroundings of a client process on disk and runs the client in them. MakeWorld
 * comes first, since the writers need its directories; they then fill in the registry, the
 * printers and the default printer. StartClient passes the same paths on as environment variables,
 * so files are what a test and its running client share. The wait functions look again every 20 ms
 * until the result is there or the time is up.
 */
#include "tests/client_scenario/client_world.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/testing/scratch.h"

namespace scenario {
namespace fs = std::filesystem;
namespace pt = plat::testing;

namespace {

// Finished first, then renamed into place, so that a reader never sees half a file.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".new";
  pt::WriteWholeFile(temporary, bytes);
  std::error_code error;
  // With an error_code a failed rename doesn't throw: the file at path stays as it was.
  fs::rename(temporary, path, error);
}

// Escapes backslashes and quotes, which would otherwise end or alter the quoted value: C:\a "b"
// becomes C:\\a \"b\".
std::string RegistryText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

Setting Text(const std::string& name, const std::string& value) {
  return Setting{name, value, 0, false};
}

Setting Number(const std::string& name, uint32_t value) {
  return Setting{name, "", value, true};
}

World MakeWorld(const std::string& tag) {
  World w;
  w.dir = pt::MakeScratchDirectory("scenario-" + tag);
  w.registryFile = w.dir + "/registry.reg";
  w.configDir = w.dir + "/config";
  w.spoolDir = w.dir + "/spool";
  w.eventsDir = w.dir + "/events";
  w.recordLog = w.dir + "/recordui.log";
  // Creates spoolDir too, as its parent. The registry file, the config directory and the log are
  // only named here.
  fs::create_directories(w.spoolDir + "/printers");
  fs::create_directories(w.eventsDir);
  // Replaces whatever mode the umask left with 0700, the owner alone.
  fs::permissions(w.eventsDir, fs::perms::owner_all, fs::perm_options::replace);
  return w;
}

void RemoveWorld(const World& world) {
  pt::RemoveScratchDirectory(world.dir);
}

void WriteSettings(const World& world, const std::vector<Setting>& settings) {
  std::ostringstream out;
  out << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin]\r\n";
  bool moduleGiven = false;
  for (const Setting& s : settings) {
    if (s.name == "UIModuleName") moduleGiven = true;
  }
  // Settings left out here are gone from the new file, so a caller passes the full list each time.
  std::vector<Setting> all = settings;
  if (!moduleGiven) all.push_back(Text("UIModuleName", RECORDUI_PATH));
  for (const Setting& s : all) {
    out << "\"" << s.name << "\"=";
    if (s.isNumber) {
      char hex[16];
      // Eight hex digits, zero-padded: 100 becomes dword:00000064.
      std::snprintf(hex, sizeof hex, "%08x", s.number);
      out << "dword:" << hex;
    } else {
      out << "\"" << RegistryText(s.text) << "\"";
    }
    out << "\r\n";
  }
  ReplaceFile(world.registryFile, out.str());
}

void WritePrinter(const World& world, const PrinterFile& p) {
  std::string text = "name=" + p.name + "\ndriver=" + p.driver + "\nport=" + p.port +
                     "\nattributes=" + p.attributes + "\nstatus=" + p.status + "\njobs=" + p.jobs +
                     "\n";
  // The finished file is written outside printers/, so that it never counts as one.
  std::string temporary = world.spoolDir + "/" + p.name + ".writing";
  pt::WriteWholeFile(temporary, text);
  std::error_code error;
  // The name makes the file name, so writing Beta again replaces printers/Beta.printer, while a
  // new name adds a printer.
  fs::rename(temporary, world.spoolDir + "/printers/" + p.name + ".printer", error);
}

void RemovePrinter(const World& world, const std::string& name) {
  std::error_code error;
  // A printer that isn't there is no error; nothing changes.
  fs::remove(world.spoolDir + "/printers/" + name + ".printer", error);
}

void WriteDefaultPrinter(const World& world, const std::string& entry) {
  ReplaceFile(world.spoolDir + "/default", entry);
}

plat::testing::Child* StartClient(const World& world, const std::vector<std::string>& args) {
  pt::ChildSpec setup;
  // The prefix goes before the client's path, so when it isn't empty its first word is the program
  // started.
  setup.argv = world.commandPrefix;
  setup.argv.push_back(PELORIN_PATH);
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  std::vector<std::string> changes = {
      "PELORIN_REGISTRY=" + world.registryFile, "XDG_CONFIG_HOME=" + world.configDir,
      "PELORIN_SPOOLER=dir:" + world.spoolDir,  "PELORIN_EVENTS_DIR=" + world.eventsDir,
      "RECORDUI_LOG=" + world.recordLog,        "LC_ALL=C",
  };
  // Added last, as a test may repeat a variable set above, such as PELORIN_SPOOLER=cups after the
  // dir: entry.
  changes.insert(changes.end(), world.extraEnvironment.begin(), world.extraEnvironment.end());
  setup.replaceEnvironment = true;
  setup.environment = pt::EnvironmentWith(changes);
  setup.workingDirectory = world.dir;
  return pt::StartChild(setup);
}

plat::testing::ChildResult RunClient(const World& world, const std::vector<std::string>& args,
                                     uint32_t timeoutMs) {
  pt::ChildResult result;
  pt::Child* child = StartClient(world, args);
  // Returns the default result, with started not set to true.
  if (child == nullptr) return result;
  result.started = true;
  result.ended = pt::WaitChild(child, timeoutMs);
  result.exitCode = pt::ChildExitCode(child);
  result.out = pt::ChildOutput(child);
  result.err = pt::ChildErrors(child);
  // Comes last, after the exit code and both outputs have been copied out of the child.
  pt::ReleaseChild(child);
  return result;
}

// Reads the log from its start in each round, so lines from before the call count too: to wait for
// a second line with the same prefix, ask for 2. When time runs out it returns the fewer lines
// found, so callers check the size.
std::vector<std::string> WaitForLogLines(const World& world, const std::string& prefix,
                                         size_t count, uint32_t timeoutMs) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  while (true) {
    std::vector<std::string> found;
    std::istringstream in(pt::ReadWholeFile(world.recordLog));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    if (found.size() >= count || plat::GetTickCount() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool WaitForFile(const std::string& path, uint32_t timeoutMs) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  std::error_code error;
  // A failed lookup counts as not there yet. The file is looked for before the clock, so a timeout
  // of 0 still checks once.
  while (!fs::exists(path, error)) {
    if (plat::GetTickCount() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string Address(uint16_t port) {
  return "127.0.0.1:" + std::to_string(port);
}

}  // namespace scenario

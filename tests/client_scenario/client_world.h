// The world of one client under test: its own scratch directory with a registry
// file, a spool directory and an events directory, and the client processes
// started in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/child.h"

namespace scenario {

struct Setting {
  std::string name;
  std::string text;     // a text value when isNumber is false
  uint32_t number = 0;  // a dword value when isNumber is true
  bool isNumber = false;
};
Setting Text(const std::string& name, const std::string& value);
Setting Number(const std::string& name, uint32_t value);

struct PrinterFile {
  std::string name;
  std::string driver;
  std::string port;
  std::string attributes = "0";
  std::string status = "0";
  std::string jobs = "0";
};

struct World {
  std::string dir;
  std::string registryFile;
  std::string configDir;  // XDG_CONFIG_HOME: the user's registry overlay lies below it
  std::string spoolDir;
  std::string eventsDir;
  std::string recordLog;  // the recording alert UI module's log
  std::vector<std::string> extraEnvironment;
  std::vector<std::string> commandPrefix;  // words the client's command line starts with
};

World MakeWorld(const std::string& tag);
void RemoveWorld(const World& world);

// Rewrites the client's registry key with these values (replacing the file whole,
// as a reader may open it at any time). UIModuleName is the recording module
// unless the settings name another.
void WriteSettings(const World& world, const std::vector<Setting>& settings);
// Puts a printer file in place by renaming a finished one over it.
void WritePrinter(const World& world, const PrinterFile& printer);
void RemovePrinter(const World& world, const std::string& name);
void WriteDefaultPrinter(const World& world, const std::string& entry);

// Starts build/bin/Pelorin with the arguments, in the world's environment.
plat::testing::Child* StartClient(const World& world, const std::vector<std::string>& args);
// Runs a client to its end (bounded) and gives its result.
plat::testing::ChildResult RunClient(const World& world, const std::vector<std::string>& args,
                                     uint32_t timeoutMs);

// The recording module's log lines that begin with the prefix, once at least
// count of them are there or the time ran out.
std::vector<std::string> WaitForLogLines(const World& world, const std::string& prefix,
                                         size_t count, uint32_t timeoutMs);
bool WaitForFile(const std::string& path, uint32_t timeoutMs);

// "127.0.0.1:PORT"
std::string Address(uint16_t port);

}  // namespace scenario

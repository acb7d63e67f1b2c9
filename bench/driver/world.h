// One measured program's world: a scratch directory with the client's registry
// file, a spool directory of N printers, an events directory, and a staging
// directory on the same file system, where a printer's next file is finished
// before it is renamed into the spool directory.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct World {
  std::string dir;
  std::string registryFile;
  std::string spoolDir;
  std::string eventsDir;
  std::string stagingDir;
  std::string logFile;  // the program's own output
  int printers = 0;
};

// Printers P0001 ... with drivers, IP ports, and P0001 the default; none shared.
bool MakeWorld(const std::string& root, const std::string& tag, int printers, World* world);
void RemoveWorld(const World& world);
// Adds keys SOFTWARE\Other\KeyN, one value each, after the client's settings.
bool AddRegistryKeys(const World& world, int keys);

std::string PrinterName(int index);  // index from 1
// The printer's file with this status, finished in the staging directory.
bool StagePrinter(const World& world, int index, uint32_t status);
// Renames the staged file over the printer's file: one change of the spool.
bool CommitPrinter(const World& world, int index);

}  // namespace bench

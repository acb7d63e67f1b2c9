/*
 * Builds and changes the directory tree that a measured client runs on. MakeWorld fills in the
 * paths that the other functions work from, so it has to come first. A queue change then takes two
 * steps: StagePrinter writes the complete file outside the spool, and CommitPrinter moves it in.
 */
#include "bench/driver/world.h"

#include <cstdio>
#include <filesystem>

#include "platform/testing/scratch.h"

namespace bench {
namespace fs = std::filesystem;

namespace {

// The client's settings: a fixed locale, a poll of the printer list that never
// falls inside a measurement, blocks large enough for the biggest alert, and a
// reconnection one second after a failed connection.
constexpr const char* kSettings =
    "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin]\r\n"
    "\"Locale\"=\"en-us\"\r\n"
    "\"EnumPoll\"=dword:00000e10\r\n"
    "\"MaxBlock\"=dword:01000000\r\n"
    "\"TriesPerTime\"=dword:00000001\r\n"
    "\"MaxTime\"=dword:00000001\r\n";

std::string PrinterText(int index, uint32_t status) {
  char text[256];
  // The index is spread over the last three parts of the port, which keeps ports distinct beyond
  // 255 printers: index 300 gives IP_10.0.1.44.
  std::snprintf(text, sizeof text,
                "name=%s\ndriver=Driver %d\nport=IP_10.%d.%d.%d\nattributes=0\nstatus=%u\n"
                "jobs=0\n",
                PrinterName(index).c_str(), index, (index >> 16) & 255, (index >> 8) & 255,
                index & 255, status);
  return text;
}

std::string PrinterFile(const std::string& dir, int index) {
  return dir + "/" + PrinterName(index) + ".printer";
}

}  // namespace

std::string PrinterName(int index) {
  char name[16];
  // Four digits are a minimum, not a limit: 7 gives P0007 and 12345 gives P12345.
  std::snprintf(name, sizeof name, "P%04d", index);
  return name;
}

bool MakeWorld(const std::string& root, const std::string& tag, int printers, World* world) {
  World& w = *world;
  w.dir = root + "/" + tag;
  w.registryFile = w.dir + "/registry.reg";
  w.spoolDir = w.dir + "/spool";
  w.eventsDir = w.dir + "/ev";
  w.stagingDir = w.dir + "/stage";
  w.logFile = w.dir + "/output.log";
  w.printers = printers;
  std::error_code error;
  // A world left by an earlier run with the same tag would otherwise add its printers to this one.
  fs::remove_all(w.dir, error);
  fs::create_directories(w.spoolDir + "/printers", error);
  fs::create_directories(w.eventsDir, error);
  fs::create_directories(w.stagingDir, error);
  // Replacing the mode, rather than adding to it, takes away whatever access the group and others
  // got when the directory was made.
  fs::permissions(w.eventsDir, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error || !plat::testing::WriteWholeFile(w.registryFile, kSettings)) return false;
  for (int k = 1; k <= printers; ++k) {
    if (!plat::testing::WriteWholeFile(PrinterFile(w.spoolDir + "/printers", k), PrinterText(k, 0)))
      return false;
  }
  // Without printers there is no P0001 to name as the default, so no such file is written. The
  // port repeats what PrinterText gives index 1.
  return printers == 0 || plat::testing::WriteWholeFile(w.spoolDir + "/default",
                                                        PrinterName(1) + ",winspool,IP_10.0.0.1");
}

void RemoveWorld(const World& world) {
  std::error_code error;
  fs::remove_all(world.dir, error);
}

bool AddRegistryKeys(const World& world, int keys) {
  std::string text = plat::testing::ReadWholeFile(world.registryFile);
  // Numbering starts at 0 on each call, so a second call for the same world would repeat the key
  // names of the first.
  for (int k = 0; k < keys; ++k)
    text +=
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Key" + std::to_string(k) + "]\r\n\"V\"=\"v\"\r\n";
  return plat::testing::WriteWholeFile(world.registryFile, text);
}

bool StagePrinter(const World& world, int index, uint32_t status) {
  return plat::testing::WriteWholeFile(PrinterFile(world.stagingDir, index),
                                       PrinterText(index, status));
}

bool CommitPrinter(const World& world, int index) {
  std::error_code error;
  // The rename puts a whole file in place of the old one, so a reader of the spool never meets a
  // half-written printer. It also uses up the staged file: each commit needs a StagePrinter before
  // it.
  fs::rename(PrinterFile(world.stagingDir, index), PrinterFile(world.spoolDir + "/printers", index),
             error);
  return !error;
}

}  // namespace bench

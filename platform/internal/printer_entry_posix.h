// Internal to the POSIX spooler: one printer as a spooler backend reports it,
// the texts UTF-8 and the numbers the Windows bit sets.
#pragma once

#include <cstdint>
#include <string>

namespace plat::spool::posix {

struct PrinterEntry {
  std::string name;
  std::string driver;
  std::string port;  // the spooler's port name
  uint32_t attributes = 0;
  uint32_t status = 0;
  uint32_t jobs = 0;
  // The spool directory only: the file it was read from and the test knobs.
  std::string path;
  bool openFails = false;
  bool getPrinterFails = false;
  bool notifyFails = false;
};

}  // namespace plat::spool::posix

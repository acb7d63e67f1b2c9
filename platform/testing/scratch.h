// Scratch places for tests: a temporary directory, a registry of their own (on
// POSIX a fresh PELORIN_REGISTRY file and user's overlay; on Windows a fresh key below
// HKEY_LOCAL_MACHINE\SOFTWARE\PelorinTests), and the programs built beside them.
#pragma once

#include <cstdint>
#include <string>

namespace plat::testing {

// A new empty directory below the system's temporary directory.
std::string MakeScratchDirectory(const std::string& tag);
void RemoveScratchDirectory(const std::string& path);

struct ScratchRegistry {
  std::string directory;  // holds the registry file on POSIX
  std::string file;       // the PELORIN_REGISTRY file (POSIX)
  std::string userFile;   // the user's overlay over it, below XDG_CONFIG_HOME (POSIX)
  std::string keyBase;    // a key path nobody else uses, below HKEY_LOCAL_MACHINE
};
ScratchRegistry UseScratchRegistry(const std::string& tag);
void ReleaseScratchRegistry(const ScratchRegistry& registry);

// The path of a program built into the same directory as the running one.
std::string ProgramBeside(const std::string& fileName);

std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// True once the path exists, false when the time ran out first: for a file that
// another process writes whole and renames into place.
bool WaitForFile(const std::string& path, uint32_t timeoutMs);

}  // namespace plat::testing

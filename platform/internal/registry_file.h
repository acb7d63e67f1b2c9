// The registry file of the POSIX registry: the registry editor's export format,
// parsed into keys and values and written back. Portable: no OS calls, so the
// format can be tested on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::reg {

struct FileValue {
  std::string name;  // empty for the unnamed value (@)
  uint32_t type;
  std::vector<uint8_t> data;  // as RegQueryValueExA gives it: texts single-byte (UTF-8)
};

struct FileKey {
  std::string path;  // the whole section name, root included: HKEY_LOCAL_MACHINE\SOFTWARE\X
  std::vector<FileValue> values;
};

struct FileRegistry {
  std::vector<FileKey> keys;  // file order
};

constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE";

// Parses an export: REGEDIT4 (UTF-8) or version 5 (UTF-16LE with byte order mark,
// or UTF-8). Lines that cannot be parsed are skipped.
FileRegistry ParseRegistryFile(const std::string& bytes);
// Writes a REGEDIT4 export that parses back to the same keys and values.
std::string FormatRegistryFile(const FileRegistry& registry);

// The section name of a path below HKEY_LOCAL_MACHINE ("" is the root itself).
std::string LocalMachinePath(const std::string& path);
// Names compare without regard to ASCII letter case, as on Windows.
bool SameName(const std::string& a, const std::string& b);
// A key exists when a section names it or a key below it; the root always exists.
bool KeyExists(const FileRegistry& registry, const std::string& sectionName);
FileKey* FindKey(FileRegistry& registry, const std::string& sectionName);
const FileKey* FindKey(const FileRegistry& registry, const std::string& sectionName);
FileKey& AddKey(FileRegistry& registry, const std::string& sectionName);
const FileValue* FindValue(const FileKey& key, const std::string& name);
void PutValue(FileKey& key, const std::string& name, uint32_t type, std::vector<uint8_t> data);
bool RemoveValue(FileKey& key, const std::string& name);

}  // namespace plat::reg

// The registry file of the POSIX registry: the registry editor's export format,
// parsed into keys and values and written back. Portable: no OS calls, so the
// format can be tested on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plat::reg {

// No place in the lists below: a value not read from a line, a line of no key.
constexpr size_t kNoIndex = static_cast<size_t>(-1);

struct FileValue {
  std::string name;  // empty for the unnamed value (@)
  uint32_t type;
  std::vector<uint8_t> data;  // as RegQueryValueExA gives it: texts single-byte (UTF-8)
  // The file line that gave the value (kNoIndex for a new one); a write keeps that
  // line as it stands unless the value was edited.
  size_t line = kNoIndex;
  bool edited = true;
};

struct FileKey {
  std::string path;  // the whole section name, root included: HKEY_LOCAL_MACHINE\SOFTWARE\X
  std::vector<FileValue> values;  // change them through PutValue and RemoveValue
  std::unordered_map<std::string, size_t> valueIndex;  // folded name -> place in values
};

// A line of the file as it was read, so that a write keeps what it did not change:
// comments, lines it could not parse, key deletions.
struct FileLine {
  enum Kind : uint8_t { kText, kSection, kValue };
  Kind kind;
  size_t key;        // kSection and kValue: the key's place in keys
  std::string name;  // kValue: the value's name
  std::string text;  // as the file had it; a continued hex list keeps its line breaks
};

struct FileRegistry {
  std::vector<FileKey> keys;                         // file order; add them through AddKey
  std::vector<FileLine> lines;                       // empty for a registry not read from a file
  std::unordered_map<std::string, size_t> keyIndex;  // folded section name -> place in keys
  std::unordered_set<std::string> keyParents;        // folded names of keys above a section
};

constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE";

// Parses an export: REGEDIT4 (UTF-8) or version 5 (UTF-16LE with byte order mark,
// or UTF-8). Lines that cannot be parsed are skipped. Linear in the file's size.
FileRegistry ParseRegistryFile(const std::string& bytes);
// Writes a REGEDIT4 export that parses back to the same keys and values. The lines
// read from a file stay where they were, a changed value takes its old line's place
// and a new value follows the last line of its key.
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
// Sets the value (a new one goes last) and gives it.
FileValue& PutValue(FileKey& key, const std::string& name, uint32_t type,
                    std::vector<uint8_t> data);
bool RemoveValue(FileKey& key, const std::string& name);

}  // namespace plat::reg

// The properties file: key=value entries read byte by byte, kept in file order.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quillet {

struct PropertyEntry {
  std::string key;
  std::string value;

  // "%s=%s\n"; false without a stream or when the write fails.
  bool print(std::FILE* stream) const;
};

struct PropertyTable {
  std::vector<PropertyEntry> entries;

  void load(std::FILE* file);
  // The value of the first entry with exactly this key, else the default.
  std::string getValue(const std::string& key, const std::string& defaultValue) const;
  // All entries in order; stops at and reports the first failed write.
  bool dump(std::FILE* stream) const;
};

// The first argument after the program's path that opens for reading as a file,
// else defaultName in the working directory; null when none opens.
std::FILE* openPropertiesFile(int argc, char** argv, const char* defaultName);

// The next entry: the key runs to the first "=" (CR and LF skipped), the value
// to LF or the end of the file (CR skipped). False at the end of the file.
bool readPropertyEntry(std::FILE* file, PropertyEntry* entry);

}  // namespace quillet

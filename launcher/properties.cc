#include "launcher/properties.h"

#include <filesystem>
#include <system_error>

namespace quillet {
namespace {

// A directory opens for reading on POSIX but not on Windows; it is no file.
std::FILE* openFile(const char* path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return nullptr;
  return std::fopen(path, "rb");
}

}  // namespace

bool PropertyEntry::print(std::FILE* stream) const {
  if (stream == nullptr) return false;
  return std::fprintf(stream, "%s=%s\n", key.c_str(), value.c_str()) >= 0;
}

void PropertyTable::load(std::FILE* file) {
  PropertyEntry entry;
  while (readPropertyEntry(file, &entry))
    entries.push_back(entry);
}

std::string PropertyTable::getValue(const std::string& key, const std::string& defaultValue) const {
  for (const PropertyEntry& entry : entries) {
    if (entry.key == key) return entry.value;
  }
  return defaultValue;
}

bool PropertyTable::dump(std::FILE* stream) const {
  for (const PropertyEntry& entry : entries) {
    if (!entry.print(stream)) return false;
  }
  return true;
}

std::FILE* openPropertiesFile(int argc, char** argv, const char* defaultName) {
  for (int i = 1; i < argc; ++i) {
    if (std::FILE* file = openFile(argv[i])) return file;
  }
  return openFile(defaultName);
}

bool readPropertyEntry(std::FILE* file, PropertyEntry* entry) {
  entry->key.clear();
  entry->value.clear();
  int c;
  while ((c = std::fgetc(file)) != '=') {
    if (c == EOF) return false;
    if (c != '\r' && c != '\n') entry->key += static_cast<char>(c);
  }
  while ((c = std::fgetc(file)) != '\n' && c != EOF) {
    if (c != '\r') entry->value += static_cast<char>(c);
  }
  return true;
}

}  // namespace quillet

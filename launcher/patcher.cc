#include "launcher/patcher.h"

#include <cstring>
#include <new>
#include <vector>

#include "launcher/debug_log.h"
#include "platform/filesys.h"
#include "platform/process.h"

namespace quillet {
namespace {

constexpr size_t kPathNameLength = 5;  // "PATH="

bool isPathEntry(const std::string& entry) {
  static const char kName[] = "PATH=";
  if (entry.size() < kPathNameLength) return false;
  for (size_t i = 0; i < kPathNameLength; ++i) {
    char c = entry[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kName[i]) return false;
  }
  return true;
}

// The entry with its list's empty entries dropped (on POSIX an empty entry is the
// working directory, where anybody may have left a "java") and the JRE path last.
std::string patcherPathEntry(const std::string& entry, const std::string& jrePath) {
  const char separator = plat::PathListSeparator();
  std::string out = entry.substr(0, kPathNameLength);
  size_t start = kPathNameLength;
  while (start <= entry.size()) {
    size_t end = entry.find(separator, start);
    if (end == std::string::npos) end = entry.size();
    if (end > start) out += entry.substr(start, end - start) + separator;
    start = end + 1;
  }
  return out + jrePath;
}

}  // namespace

const EnvironmentSource kProcessEnvironment = {plat::ReadEnvironmentBlock,
                                               plat::ReleaseEnvironmentBlock};

std::unique_ptr<char[]> buildPatcherEnvironment(const std::string& jrePath,
                                                const EnvironmentSource& source) {
  logLine("Retrieving environment variables...");
  char* own = source.read();
  if (own == nullptr) return nullptr;
  logLine("Iterating through environment variables...");
  std::vector<std::string> kept;
  size_t total = 1;
  bool pathSeen = false;
  for (const char* p = own; *p != '\0'; p += std::strlen(p) + 1) {
    std::string entry = p;
    logLine("INPUT ENV VARIABLE     (" + entry + ")");
    if (isPathEntry(entry)) {
      entry = patcherPathEntry(entry, jrePath);
      pathSeen = true;
    }
    logLine("PROCESSED ENV VARIABLE (" + entry + ")");
    total += entry.size() + 1;
    kept.push_back(std::move(entry));
  }
  // Without a PATH the patcher's search would fall back to the system's default
  // list, which may hold the working directory.
  if (!pathSeen) {
    kept.push_back("PATH=" + jrePath);
    total += kept.back().size() + 1;
  }
  std::unique_ptr<char[]> block(new (std::nothrow) char[total]);
  if (block == nullptr) {
    source.release(own);
    return nullptr;
  }
  char* out = block.get();
  for (const std::string& entry : kept) {
    logLine("OUT ENV VARIABLE       (" + entry + ")");
    std::memcpy(out, entry.c_str(), entry.size() + 1);
    out += entry.size() + 1;
  }
  *out = '\0';
  source.release(own);
  return block;
}

bool runPatcher(const std::string& executablePath, const std::string& parameters,
                const std::string& jrePath) {
  std::unique_ptr<char[]> environment = buildPatcherEnvironment(jrePath);
  std::string line = executablePath + " " + parameters;
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  std::string application = executablePath;
  logLine("Running process...");
  logLine(executablePath);
  logLine(line);
  // The launcher exits right away and never waits for the patcher: the handle
  // closes with info.
  plat::ProcessInfo info;
  return plat::StartProcess(application.c_str(), commandLine.data(), environment.get(), &info);
}

}  // namespace quillet

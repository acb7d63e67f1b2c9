#include "launcher/patcher.h"

#include <cstring>
#include <new>
#include <vector>

#include "launcher/debug_log.h"
#include "platform/filesys.h"
#include "platform/process.h"

namespace quillet {
namespace {

bool isPathEntry(const std::string& entry) {
  static const char kName[] = "PATH=";
  if (entry.size() < 5) return false;
  for (size_t i = 0; i < 5; ++i) {
    char c = entry[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kName[i]) return false;
  }
  return true;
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
  for (const char* p = own; *p != '\0'; p += std::strlen(p) + 1) {
    std::string entry = p;
    logLine("INPUT ENV VARIABLE     (" + entry + ")");
    if (isPathEntry(entry)) entry += plat::PathListSeparator() + jrePath;
    logLine("PROCESSED ENV VARIABLE (" + entry + ")");
    total += entry.size() + 1;
    kept.push_back(std::move(entry));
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

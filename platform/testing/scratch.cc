#include "platform/testing/scratch.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/filesys.h"
#include "platform/process.h"

namespace plat::testing {
namespace {
std::atomic<unsigned> counter{0};
}

std::string MakeScratchDirectory(const std::string& tag) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  while (true) {
    std::filesystem::path dir = base / ("pelorin-" + tag + "-" + std::to_string(GetTickCount()) +
                                        "-" + std::to_string(counter.fetch_add(1)));
    if (std::filesystem::create_directory(dir, error)) return dir.string();
    if (error) return "";
  }
}

void RemoveScratchDirectory(const std::string& path) {
  std::error_code error;
  if (!path.empty()) std::filesystem::remove_all(path, error);
}

ScratchRegistry UseScratchRegistry(const std::string& tag) {
  ScratchRegistry r;
  r.directory = MakeScratchDirectory("reg-" + tag);
  r.file = (std::filesystem::path(r.directory) / "registry.reg").string();
  SetEnvVar("PELORIN_REGISTRY", r.file.c_str());
  std::filesystem::path config = std::filesystem::path(r.directory) / "config";
  r.userFile = (config / "pelorin" / "registry.reg").string();
  SetEnvVar("XDG_CONFIG_HOME", config.string().c_str());
  r.keyBase = "SOFTWARE\\PelorinTests\\" + tag + "-" + std::to_string(GetTickCount()) + "-" +
              std::to_string(counter.fetch_add(1));
  return r;
}

void ReleaseScratchRegistry(const ScratchRegistry& registry) {
  RemoveScratchDirectory(registry.directory);
}

std::string ProgramBeside(const std::string& fileName) {
  return ProgramDirectory() + DirectorySeparator() + fileName;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

bool WaitForFile(const std::string& path, uint32_t timeoutMs) {
  std::error_code error;
  uint64_t start = GetTickCount();
  while (!std::filesystem::exists(path, error)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(5);
  }
  return true;
}

}  // namespace plat::testing

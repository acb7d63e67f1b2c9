/*
 * Hands the fuzzer's bytes to code that wants a path, by overwriting a named file in a temporary
 * directory made on first use.
 */
#include "tests/fuzz/fuzz_support.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace pelorin::fuzz {
namespace {

// Removed when the run ends.
struct RunDirectory {
  std::filesystem::path path;
  RunDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-fuzz.XXXXXX").string();
    // mkdtemp writes the real name over the Xs in pattern, which is why path is set afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~RunDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::string WriteInputFile(const char* name, const uint8_t* data, size_t size) {
  static RunDirectory directory;
  std::string path = (directory.path / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closed before the check, so that a write failing only at the flush is caught too.
  out.close();
  FUZZ_CHECK(out.good());
  return path;
}

}  // namespace pelorin::fuzz

// A spool directory in a fresh temporary directory, and the spooler pointed at
// it for the life of the object (where the platform lets the spooler be chosen).
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/testing/spooler_for_testing.h"

class TempSpoolDir {
 public:
  TempSpoolDir() {
    std::random_device random;
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = std::filesystem::temp_directory_path() /
            ("pelorin-spool-" + std::to_string(stamp) + "-" + std::to_string(random()));
    std::filesystem::create_directories(root_ / "printers");
    honoured_ = plat::spool::SetSpoolerOverrideForTesting(("dir:" + root_.string()).c_str());
  }
  ~TempSpoolDir() {
    plat::spool::ResetSpoolerSeamsForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempSpoolDir(const TempSpoolDir&) = delete;
  TempSpoolDir& operator=(const TempSpoolDir&) = delete;

  // False where the system's own spooler is always used (Windows).
  bool honoured() const { return honoured_; }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path Printer(const std::string& fileName) const {
    return root_ / "printers" / fileName;
  }

  // Writes the file the way spooler writers do: a finished file renamed into place.
  void Replace(const std::filesystem::path& path, const std::string& content) const {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    WriteDirect(temporary, content);
    std::filesystem::rename(temporary, path);
  }
  static void WriteDirect(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

 private:
  std::filesystem::path root_;
  bool honoured_ = false;
};

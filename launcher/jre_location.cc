#include "launcher/jre_location.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "launcher/debug_log.h"
#include "platform/filesys.h"
#include "platform/registry.h"

namespace quillet {
namespace {

constexpr uint32_t kValueRoom = 260;
constexpr size_t kDirectoryRoom = 260;
// A clock set back by weeks would otherwise ask for more than a sleep can hold,
// or for the endless one (0xFFFFFFFF); waking once an hour costs nothing.
constexpr int64_t kLongestSleepMs = 60 * 60 * 1000;

// Zero or less once the wait is over.
int64_t millisecondsLeft(const plat::WallClock& start, int seconds, const plat::WallClock& now) {
  return (start.seconds + seconds - now.seconds) * 1000 + static_cast<int64_t>(start.milliseconds) -
         now.milliseconds;
}

}  // namespace

std::string getQuilletJREPath(const std::string& keyPath, const std::string& valueName,
                              const std::string& defaultText) {
  logLine("Opening the registry key " + keyPath + "...");
  plat::reg::Key opened = nullptr;
  int32_t result = plat::reg::OpenKey(keyPath.c_str(), &opened);
  if (result != 0) {
    logSystemError("FAILED! - lRegResult for Open Key", result);
    return defaultText;
  }
  plat::reg::ScopedKey key(opened);
  logLine("Querying registry value...");
  uint8_t data[kValueRoom];
  uint32_t size = kValueRoom;
  result = plat::reg::QueryValue(key.get(), valueName.c_str(), nullptr, data, &size);
  logLine("Closing key...");
  // Closed here rather than by the owner, so that a failed close is logged.
  int32_t closeResult = plat::reg::CloseKey(key.release());
  if (closeResult != 0) logSystemError("lCloseResult for Close Key", closeResult);
  if (result != 0) {
    logSystemError("FAILED! - lRegResult for Query Value", result);
    return defaultText;
  }
  const void* zero = std::memchr(data, 0, size);
  size_t length = zero != nullptr
                      ? static_cast<size_t>(static_cast<uint8_t*>(const_cast<void*>(zero)) - data)
                      : size;
  return std::string(reinterpret_cast<char*>(data), length);
}

bool usableJrePath(const std::string& path) {
  if (path.empty()) return false;
  if (path.find(plat::PathListSeparator()) != std::string::npos) {
    logLine("JRE path refused, it holds the path list separator >>" + path + "<<");
    return false;
  }
  if (!std::filesystem::path(path).is_absolute()) {
    logLine("JRE path refused, it is not absolute >>" + path + "<<");
    return false;
  }
  return true;
}

bool directoryExists(const std::string& path) {
  char before[kDirectoryRoom];
  bool remembered = plat::GetWorkingDirectory(before, sizeof before);
  if (!remembered) logLine("Problems while retrieving working directory!");
  bool exists = plat::SetWorkingDirectory(path.c_str());
  if (exists && remembered) plat::SetWorkingDirectory(before);
  return exists;
}

const WaitClock kSystemClock = {plat::GetWallClock, plat::Sleep};

void waitSeconds(int seconds, const WaitClock& clock) {
  plat::WallClock start = clock.now();
  for (int64_t left = millisecondsLeft(start, seconds, start); left > 0;
       left = millisecondsLeft(start, seconds, clock.now())) {
    clock.sleep(static_cast<uint32_t>(std::min(left, kLongestSleepMs)));
  }
}

}  // namespace quillet

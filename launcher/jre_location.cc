#include "launcher/jre_location.h"

#include <cstring>

#include "launcher/debug_log.h"
#include "platform/filesys.h"
#include "platform/registry.h"

namespace quillet {
namespace {

constexpr uint32_t kValueRoom = 260;
constexpr size_t kDirectoryRoom = 260;
// Short enough that a jump of the wall clock is noticed soon.
constexpr int64_t kSleepStepMs = 10;

bool waitIsOver(const plat::WallClock& start, const plat::WallClock& now, int seconds) {
  int64_t whole = now.seconds - start.seconds;
  return whole > seconds || (whole == seconds && now.milliseconds >= start.milliseconds);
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

bool directoryExists(const std::string& path) {
  char before[kDirectoryRoom];
  bool remembered = plat::GetWorkingDirectory(before, sizeof before);
  if (!remembered) logLine("Problems while retrieving working directory!");
  bool exists = plat::SetWorkingDirectory(path.c_str());
  if (exists && remembered) plat::SetWorkingDirectory(before);
  return exists;
}

void waitSeconds(int seconds) {
  waitSeconds(seconds, WaitClock{plat::GetWallClock, plat::Sleep});
}

void waitSeconds(int seconds, const WaitClock& clock) {
  plat::WallClock start = clock.now();
  while (true) {
    plat::WallClock now = clock.now();
    if (waitIsOver(start, now, seconds)) return;
    int64_t left = (start.seconds + seconds - now.seconds) * 1000 +
                   static_cast<int64_t>(start.milliseconds) - now.milliseconds;
    if (left > kSleepStepMs) left = kSleepStepMs;
    if (left < 1) left = 1;
    clock.sleep(static_cast<uint32_t>(left));
  }
}

}  // namespace quillet

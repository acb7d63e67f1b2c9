#include "platform/internal/events_dir_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/fnv1a.h"
#include "platform/handle.h"
#include "platform/testing/events_dir_for_testing.h"

namespace plat::posix {
namespace {

bool IsPlainByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

struct EventsDirState {
  std::string testPath;
};

EventsDirState& State() {
  static EventsDirState state;
  return state;
}

}  // namespace

void SetEventsDirectoryForTesting(const std::string& path) {
  State().testPath = path;
}

bool EventsDirectory(std::string* path, bool* made) {
  if (!State().testPath.empty()) {
    *path = State().testPath;
  } else if (const char* dir = getenv("PELORIN_EVENTS_DIR"); dir != nullptr && *dir != '\0') {
    *path = dir;
  } else if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    *path = std::string(runtime) + "/pelorin-events";
  } else {
    *path = "/tmp/pelorin-events-" + std::to_string(getuid());
  }
  return MakeEventsDirectory(*path, made);
}

bool MakeEventsDirectory(const std::string& path, bool* made) {
  bool madeNow = mkdir(path.c_str(), 0700) == 0;
  if (!madeNow && errno != EEXIST) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  if (made != nullptr) *made = madeNow;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  return true;
}

std::string ObjectFileName(const std::string& name) {
  if (name == "." || name == "..") return name == "." ? "%2E" : "%2E%2E";
  std::string file;
  for (unsigned char c : name) {
    if (IsPlainByte(c)) {
      file += static_cast<char>(c);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      file += hex;
    }
  }
  if (file.size() > 200) {
    char hash[17];
    snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a<uint64_t>(name)));
    file = file.substr(0, 183) + "~" + hash;
  }
  return file;
}

}  // namespace plat::posix

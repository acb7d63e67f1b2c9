#include "platform/internal/registry_overlay_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace plat::reg {
namespace {

constexpr const char* kOverlayDirectory = "pelorin";
constexpr const char* kOverlayFile = "registry.reg";
constexpr mode_t kForeignWrite = S_IWGRP | S_IWOTH;

std::atomic<bool> machineOnly{false};

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

struct Place {
  std::string base;                  // opened as it is: a link to the home is the user's choice
  bool makeBase = false;             // a missing XDG_CONFIG_HOME is made, never a home
  std::vector<std::string> between;  // the directories from the base to the file
  std::string path;                  // the whole path of the file
};

// XDG_CONFIG_HOME when absolute (a relative one does not count, as the base
// directory rules say), else ~/.config.
bool PlaceOf(Place* place) {
  if (machineOnly.load() || geteuid() == 0) return false;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    place->base = config;
    place->makeBase = true;
    place->between = {kOverlayDirectory};
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return false;
    place->base = home;
    place->between = {".config", kOverlayDirectory};
  }
  place->path = place->base;
  for (const std::string& name : place->between)
    place->path += "/" + name;
  place->path += std::string("/") + kOverlayFile;
  return true;
}

bool OwnedAndPrivate(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & kForeignWrite) == 0;
}

bool TrustedDirectory(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && OwnedAndPrivate(st);
}

// Walks down from the base through directory descriptors, each checked before the
// next name is looked up in it. Gives whether the walk is trusted and, in *exists,
// whether the file is there.
bool CheckPlace(const Place& place, bool makeDirectories, bool* exists) {
  *exists = false;
  if (makeDirectories && place.makeBase) mkdir(place.base.c_str(), 0700);
  int fd = open(place.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  Fd at(fd);
  if (!TrustedDirectory(at.get())) return false;
  for (const std::string& name : place.between) {
    int next = openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && makeDirectories &&
        mkdirat(at.get(), name.c_str(), 0700) == 0) {
      next = openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) return false;
    at.reset(next);
    if (!TrustedDirectory(at.get())) return false;
  }
  struct stat st;
  if (fstatat(at.get(), kOverlayFile, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  *exists = true;
  return S_ISREG(st.st_mode) && OwnedAndPrivate(st);
}

}  // namespace

bool ReadableOverlay(std::string* path) {
  Place place;
  bool exists = false;
  if (!PlaceOf(&place) || !CheckPlace(place, false, &exists) || !exists) return false;
  *path = place.path;
  return true;
}

bool WritableOverlay(std::string* path) {
  Place place;
  bool exists = false;
  if (!PlaceOf(&place) || !CheckPlace(place, true, &exists)) return false;
  *path = place.path;
  return true;
}

void UseMachineFileOnly() {
  machineOnly.store(true);
}

}  // namespace plat::reg

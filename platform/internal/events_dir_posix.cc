/*
 * Picks the directory that holds the files of named objects, makes or checks it, and turns object
 * names into file names. EventsDirectory chooses a path on each call, so a changed environment
 * takes effect, then finds the path's Place and lets Ensure return its checked descriptor; the
 * other calls start from a path already chosen. The places are shared by the whole process under
 * one mutex, which the public functions take and the helpers expect to be held. A Place is never
 * removed and its descriptors are not closed, so a descriptor handed out stays usable after the
 * mutex is released.
 */
#include "platform/internal/events_dir_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/fnv1a.h"
#include "platform/handle.h"
#include "platform/testing/events_dir_for_testing.h"

namespace plat::posix {
namespace {

// The percent sign and the tilde are not plain, which keeps the escapes and the shortened form of
// ObjectFileName distinct from ordinary text.
bool IsPlainByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// A directory path and how it is reached: through its parent's descriptor.
struct Place {
  // Kept open so that making, opening and comparing the leaf all happen in the same parent, even
  // if the parent's path later leads elsewhere.
  int parentFd = -1;
  std::string leaf;
  int fd = -1;  // the checked directory; a replaced one stays open
  // Device and inode of the directory behind fd, taken when it was checked; StillThere compares
  // them with what the path shows now.
  dev_t device = 0;
  ino_t inode = 0;
  // Set at the first refusal, so that standard error hears of this path once.
  bool reported = false;
};

struct EventsDirState {
  std::mutex lock;
  std::string testPath;
  std::map<std::string, Place> places;
  // Set together with homeChoice; an empty homeChoice for the same home means that the attempt
  // failed, and it is not repeated until the home directory changes.
  std::string homeFor;  // the home directory the home choice was made for
  std::string homeChoice;
};

EventsDirState& State() {
  // Allocated once and never destroyed, so threads or static destructors still running at exit can
  // use it.
  static EventsDirState& state = *new EventsDirState;
  return state;
}

// A directory of this user that no one else may change.
bool IsOwnDirectory(int fd) {
  struct stat info;
  // Only write bits of group and others matter here: mode 0755 passes, 0775 does not. The events
  // directory itself is held to a stricter rule in Ensure.
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Checks the opened descriptor rather than the path, so the directory that was checked is the one
// used afterwards. The caller owns the result; -1 stands for both a failed open and a directory
// that fails the check.
int OpenOwnDirectory(int at, const char* path) {
  int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && !IsOwnDirectory(fd)) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Registers the place of path with its parent's descriptor (taken over).
Place* AddPlace(EventsDirState& state, const std::string& path, int parentFd,
                const std::string& leaf) {
  auto it = state.places.find(path);
  if (it != state.places.end()) {
    // The place already has a parent descriptor, so the one passed in would leak if it were not
    // closed here.
    if (parentFd >= 0) close(parentFd);
    return &it->second;
  }
  if (parentFd < 0) return nullptr;
  // Elements of a std::map do not move when others are added, so the returned pointer stays valid.
  Place& place = state.places[path];
  place.parentFd = parentFd;
  place.leaf = leaf;
  return &place;
}

// Splits a path not seen before at its last slash: "/tmp/x" gives "/tmp" and "x", "/x" gives "/"
// and "x", and a bare "x" is placed in the current directory. Null when the parent cannot be
// opened.
Place* PlaceOfPath(EventsDirState& state, const std::string& path) {
  auto it = state.places.find(path);
  if (it != state.places.end()) return &it->second;
  size_t slash = path.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in a slash, "." or ".." has no name of its own that could be made inside a
  // parent.
  if (leaf.empty() || leaf == "." || leaf == "..") return nullptr;
  return AddPlace(state, path, open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), leaf);
}

void Refuse(Place* place, const std::string& path, const std::string& why,
            uint32_t code = kErrorAccessDenied) {
  // Set before the early return, so a repeated refusal still gives the caller its error although
  // nothing is printed.
  SetLastError(code);
  if (place != nullptr && place->reported) return;
  if (place != nullptr) place->reported = true;
  fprintf(stderr,
          "%s: the events directory %s is not used: %s. Named events and window messages need "
          "a directory that only this user can enter; set XDG_RUNTIME_DIR or PELORIN_EVENTS_DIR "
          "to one.\n",
          program_invocation_short_name, path.c_str(), why.c_str());
  fflush(stderr);
}

// Whether the kept descriptor is still the directory at the path.
bool StillThere(const Place& place) {
  // Looks at the name without following a link, so a symbolic link put in the directory's place
  // counts as a replacement.
  struct stat info;
  return place.fd >= 0 &&
         fstatat(place.parentFd, place.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         info.st_dev == place.device && info.st_ino == place.inode;
}

// Makes the directory when missing and checks what stands at the path.
int Ensure(Place* place, const std::string& path, bool* made) {
  if (made != nullptr) *made = false;
  // The usual case ends here; the steps below run on first use and after the directory was removed
  // or replaced.
  if (StillThere(*place)) return place->fd;
  // Making first and accepting EEXIST leaves no gap between a test and the creation when two
  // processes start together; whichever directory stands there is then checked below.
  bool madeNow = mkdirat(place->parentFd, place->leaf.c_str(), 0700) == 0;
  if (!madeNow && errno != EEXIST) {
    Refuse(place, path, std::string("it cannot be made (") + strerror(errno) + ")",
           kErrorPathNotFound);
    return -1;
  }
  int fd =
      openat(place->parentFd, place->leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Refuse(place, path,
           errno == EACCES ? "another user's directory stands there"
                           : "a symbolic link or a file that is no directory stands there");
    return -1;
  }
  // All checks use the opened descriptor, so a change at the path in the meantime cannot swap the
  // directory being judged.
  struct stat info;
  char why[128] = "it cannot be examined";
  bool ok = fstat(fd, &info) == 0;
  if (ok && info.st_uid != geteuid()) {
    snprintf(why, sizeof why, "it belongs to another user (uid %u, mode %04o)",
             static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_mode & 07777));
    ok = false;
  } else if (ok && !madeNow && (info.st_mode & 077) != 0) {
    snprintf(why, sizeof why, "other users may enter it (mode %04o)",
             static_cast<unsigned>(info.st_mode & 07777));
    ok = false;
  }
  // The umask may have taken owner bits from a directory made here.
  if (ok && (info.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) ok = false;
  if (!ok) {
    close(fd);
    Refuse(place, path, why);
    return -1;
  }
  // Recorded only once every check has passed. An earlier descriptor is overwritten without being
  // closed, because other threads may still hold its number.
  place->fd = fd;
  place->device = info.st_dev;
  place->inode = info.st_ino;
  if (made != nullptr) *made = madeNow;
  return fd;
}

std::string HostName() {
  char host[256] = {};
  // One byte less than the buffer is offered, so the zero fill still terminates a name that was
  // cut.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  return ObjectFileName(host);
}

// pelorin-events-HOST in the home directory's .cache, when both are this user's
// and open to nobody else (the host keeps machines sharing a home apart).
std::string HomeChoice(EventsDirState& state) {
  const char* home = getenv("HOME");
  std::string dir;
  if (home != nullptr && *home != '\0') {
    dir = home;
  } else if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_dir) {
    dir = entry->pw_dir;
  }
  // A relative home would depend on the current directory, so it is passed over.
  if (dir.empty() || dir[0] != '/') return "";
  if (dir == state.homeFor) return state.homeChoice;
  // Noted before the attempt, with the choice emptied, so that each failure return below is
  // remembered as well.
  state.homeFor = dir;
  state.homeChoice.clear();
  int homeFd = OpenOwnDirectory(AT_FDCWD, dir.c_str());
  if (homeFd < 0) return "";
  // The result is ignored: the directory often exists already, and the open that follows decides
  // whether it can be used.
  mkdirat(homeFd, ".cache", 0700);
  int cacheFd = OpenOwnDirectory(homeFd, ".cache");
  close(homeFd);
  if (cacheFd < 0) return "";
  const std::string leaf = "pelorin-events-" + HostName();
  const std::string path = dir + "/.cache/" + leaf;
  // AddPlace takes over cacheFd, so it is not closed here.
  if (AddPlace(state, path, cacheFd, leaf) == nullptr) return "";
  state.homeChoice = path;
  return path;
}

std::string ChoosePath(EventsDirState& state) {
  // First match wins. The test path and PELORIN_EVENTS_DIR are returned unchecked, and Ensure
  // refuses them if they do not qualify; the runtime and home directories are skipped when
  // unsuitable, down to the one in /tmp.
  if (!state.testPath.empty()) return state.testPath;
  if (const char* dir = getenv("PELORIN_EVENTS_DIR"); dir != nullptr && *dir != '\0') return dir;
  // Under sudo -E the runtime directory is still the invoking user's: passed over.
  if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    const std::string path = std::string(runtime) + "/pelorin-events";
    // A known place already holds its parent's descriptor, so the runtime directory need not be
    // opened again.
    if (state.places.count(path) != 0) return path;
    int fd = OpenOwnDirectory(AT_FDCWD, runtime);
    if (fd >= 0 && AddPlace(state, path, fd, "pelorin-events") != nullptr) return path;
  }
  std::string home = HomeChoice(state);
  if (!home.empty()) return home;
  return "/tmp/pelorin-events-" + std::to_string(geteuid());
}

}  // namespace

// An empty path ends the override.
void SetEventsDirectoryForTesting(const std::string& path) {
  EventsDirState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.testPath = path;
}

bool EventsDirectory(std::string* path, bool* made) {
  EventsDirState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  *path = ChoosePath(state);
  Place* place = PlaceOfPath(state, *path);
  if (place == nullptr) {
    static bool reported = false;  // its parent is missing: no place to note it in
    if (!reported) Refuse(nullptr, *path, "the directory it would be made in is missing");
    reported = true;
    // Replaces the access error set by Refuse, and also covers later calls, where Refuse is
    // skipped.
    SetLastError(kErrorPathNotFound);
    return false;
  }
  return Ensure(place, *path, made) >= 0;
}

int EventsDirectoryDescriptor(const std::string& path, bool* made) {
  EventsDirState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  Place* place = PlaceOfPath(state, path);
  if (place == nullptr) {
    SetLastError(kErrorPathNotFound);
    return -1;
  }
  return Ensure(place, path, made);
}

int ExistingEventsDirectory(const std::string& path) {
  EventsDirState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  // Looks only among known places, so a path this process has not used yet gives -1 even if a
  // directory stands there.
  auto it = state.places.find(path);
  return it != state.places.end() && StillThere(it->second) ? it->second.fd : -1;
}

int OpenEventsDirectory(const std::string& path, bool* made) {
  int fd = EventsDirectoryDescriptor(path, made);
  if (fd < 0) return -1;
  // Opening "." gives a new open file description, where dup would share the kept one and its
  // flock. It needs no mutex, since the kept descriptor is never closed.
  int own = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) SetLastError(kErrorNotEnoughMemory);
  return own;
}

// "a/b" becomes "a%2Fb" and "%" becomes "%25", so different short names never share a file name.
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
  // 183 bytes, the tilde and 16 digits make exactly 200. The hash covers the original name, so
  // long names with the same beginning still differ, barring a hash collision.
  if (file.size() > 200) {
    char hash[17];
    snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a<uint64_t>(name)));
    file = file.substr(0, 183) + "~" + hash;
  }
  return file;
}

}  // namespace plat::posix

// Reading a registry file, through a cache: a file whose identity (device and
// inode), size, modification and change times are what they were is not parsed
// again. Times close to the moment of the read prove nothing (a change within the
// file system's time step keeps them), so such a file is read again and parsed
// only when its bytes differ.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/handle.h"
#include "platform/internal/registry_store_posix.h"
#include "platform/testing/registry_for_testing.h"

namespace plat::reg {
namespace {

// Longer than the step of the clock that stamps files: the kernel's tick where
// stamps have nanoseconds, else the coarsest of whole seconds (FAT's two).
constexpr int64_t kSettleFineNs = 100'000'000;
constexpr int64_t kSettleCoarseNs = 2'000'000'000;
// The machine's file and the user's overlay, each also by the path a link leads to.
constexpr size_t kCachedFiles = 4;

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  timespec changed{};
};

struct CachedFile {
  CachedFile() = default;
  explicit CachedFile(const std::string& at) : path(at) {}
  std::string path;
  FileStamp stamp;
  bool settled = false;  // the stamp is older than the settle time before the read
  std::string bytes;
  SharedRegistry registry;
};

struct RegistryCache {
  std::mutex lock;
  CachedFile files[kCachedFiles];  // the last used first
  uint64_t parses = 0;
};

RegistryCache& Cache() {
  static RegistryCache cache;
  return cache;
}

FileStamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool Settled(const FileStamp& stamp, const timespec& readStart) {
  bool coarse = stamp.modified.tv_nsec == 0 && stamp.changed.tv_nsec == 0;
  int64_t latest = std::max(Nanoseconds(stamp.modified), Nanoseconds(stamp.changed));
  return latest < Nanoseconds(readStart) - (coarse ? kSettleCoarseNs : kSettleFineNs);
}

// The entry for the path, moved to the front; a new one takes the last place.
CachedFile& EntryFor(RegistryCache& cache, const std::string& path) {
  size_t at = 0;
  while (at + 1 < kCachedFiles && cache.files[at].path != path)
    ++at;
  if (cache.files[at].path != path) cache.files[at] = CachedFile(path);
  for (; at > 0; --at)
    std::swap(cache.files[at], cache.files[at - 1]);
  return cache.files[0];
}

const SharedRegistry& EmptyRegistry() {
  static const SharedRegistry empty = std::make_shared<const FileRegistry>();
  return empty;
}

int32_t ReadAll(int fd, std::string* bytes) {
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return RegistryErrorFromErrno(errno);
    if (n == 0) return 0;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

// Reads the file anew into the entry; parses it when its bytes changed.
int32_t Refresh(RegistryCache& cache, CachedFile& entry) {
  timespec readStart{};
  clock_gettime(CLOCK_REALTIME, &readStart);
  // Non-blocking: the path may have become a FIFO since it was looked at.
  int fd = open(entry.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kErrorFileNotFound : RegistryErrorFromErrno(errno);
  struct stat st;
  std::string bytes;
  int32_t result = fstat(fd, &st) != 0    ? RegistryErrorFromErrno(errno)
                   : !S_ISREG(st.st_mode) ? kErrorRegistryIo
                                          : 0;
  if (result == 0) {
    bytes.reserve(static_cast<size_t>(st.st_size));
    result = ReadAll(fd, &bytes);
  }
  close(fd);
  if (result != 0) {
    entry = CachedFile(std::string(entry.path));
    return result;
  }
  if (entry.registry == nullptr || bytes != entry.bytes) {
    entry.registry = std::make_shared<const FileRegistry>(ParseRegistryFile(bytes));
    entry.bytes = std::move(bytes);
    ++cache.parses;
  }
  entry.stamp = StampOf(st);
  entry.settled = Settled(entry.stamp, readStart);
  return 0;
}

}  // namespace

int32_t LoadRegistryFile(const std::string& path, SharedRegistry* registry) {
  *registry = EmptyRegistry();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : RegistryErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kErrorRegistryIo;
  RegistryCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  CachedFile& entry = EntryFor(cache, path);
  if (entry.registry == nullptr || !entry.settled || !SameStamp(entry.stamp, StampOf(st))) {
    int32_t result = Refresh(cache, entry);
    // Removed since it was looked at: as missing from the start.
    if (result == kErrorFileNotFound) return 0;
    if (result != 0) return result;
  }
  *registry = entry.registry;
  return 0;
}

uint64_t RegistryParseCountForTesting() {
  RegistryCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  return cache.parses;
}

}  // namespace plat::reg

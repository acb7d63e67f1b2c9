// Writing a registry file: writers hold an flock on "FILE.lock", read the file
// again inside the lock, and rename a finished copy into place, so two writers
// never lose each other's values and readers never see half a file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/handle.h"
#include "platform/internal/registry_store_posix.h"

namespace plat::reg {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int32_t ReadLink(const std::string& path, std::string* target) {
  std::vector<char> buffer(256);
  while (true) {
    ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return RegistryErrorFromErrno(errno);
    if (static_cast<size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<size_t>(n));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The file a chain of symbolic links leads to, the path itself when it is no
// link; a link to a missing file leads to where that file is to be.
int32_t ResolveLinks(const std::string& path, std::string* resolved) {
  std::string at = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *resolved = at;
      return 0;
    }
    std::string target;
    int32_t result = ReadLink(at, &target);
    if (result != 0) return result;
    at = (target.empty() || target[0] == '/') ? target : DirectoryOf(at) + "/" + target;
  }
  return RegistryErrorFromErrno(ELOOP);
}

// Failures are left to the writes that follow, which report them.
void MakeDirectories(const std::string& directory) {
  for (size_t slash = directory.find('/', 1); slash != std::string::npos;
       slash = directory.find('/', slash + 1)) {
    mkdir(directory.substr(0, slash).c_str(), 0700);
  }
  mkdir(directory.c_str(), 0700);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The new file keeps the old one's permissions; a new file gets newMode.
int32_t ReplaceFile(const std::string& path, const FileRegistry& registry, mode_t newMode) {
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return RegistryErrorFromErrno(errno);
  struct stat old;
  fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : newMode);
  bool written = WriteAll(fd, FormatRegistryFile(registry));
  int error = errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || rename(temp.c_str(), path.c_str()) != 0) {
    if (written) error = errno;
    unlink(temp.c_str());
    return RegistryErrorFromErrno(error);
  }
  return 0;
}

// Non-blocking and only a regular file: whatever stands at the lock's path, the
// writer does not hang on it.
int32_t TakeLock(const std::string& path, mode_t newMode, int* lock) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, newMode);
  if (fd < 0) return RegistryErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kErrorRegistryIo;
  }
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  *lock = fd;
  return 0;
}

}  // namespace

int32_t RegistryErrorFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case ENOENT:
    case ENOTDIR:
      return kErrorPathNotFound;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    default:
      return kErrorRegistryIo;
  }
}

int32_t UpdateRegistryFile(const std::string& path, FileOwner owner, const RegistryChange& change) {
  mode_t newMode = owner == FileOwner::kUser ? 0600 : 0644;
  if (owner == FileOwner::kUser) MakeDirectories(DirectoryOf(path));
  std::string target;
  int32_t result = ResolveLinks(path, &target);
  if (result != 0) return result;
  if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
    return RegistryErrorFromErrno(errno);
  }
  int lock = -1;
  result = TakeLock(target + ".lock", newMode, &lock);
  if (result != 0) return result;
  SharedRegistry current;
  result = LoadRegistryFile(target, &current);
  if (result == 0) {
    FileRegistry registry = *current;
    bool changed = false;
    result = change(registry, &changed);
    if (result == 0 && changed) result = ReplaceFile(target, registry, newMode);
  }
  close(lock);
  return result;
}

}  // namespace plat::reg

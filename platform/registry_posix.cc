// The registry as one export file (PELORIN_REGISTRY, else /etc/pelorin/registry.reg).
// Readers take the file as it stands; writers hold an flock on "FILE.lock", read
// the file again inside the lock, and rename a finished copy into place, so two
// writers never lose each other's values and readers never see half a file.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/handle.h"
#include "platform/internal/registry_file.h"

namespace plat::reg {

// The object behind a Key.
struct KeyObject {
  std::string section;
  bool canRead;
  bool canWrite;
  FileKey snapshot;  // the key's values as the file held them when it was opened
};

namespace {

constexpr int32_t kErrorRegistryIo = 1016;
constexpr const char* kDefaultFile = "/etc/pelorin/registry.reg";

std::string RegistryFilePath() {
  const char* path = std::getenv("PELORIN_REGISTRY");
  return (path != nullptr && *path != '\0') ? path : kDefaultFile;
}

int32_t ErrnoToCode(int error) {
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

// A missing file is an empty registry.
int32_t ReadRegistry(const std::string& path, FileRegistry* registry) {
  *registry = {};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : ErrnoToCode(errno);
  std::string bytes;
  char buffer[8192];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      return ErrnoToCode(error);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  *registry = ParseRegistryFile(bytes);
  return 0;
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

int32_t ReplaceFile(const std::string& path, const FileRegistry& registry) {
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return ErrnoToCode(errno);
  struct stat old;
  fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  bool written = WriteAll(fd, FormatRegistryFile(registry));
  int error = errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || rename(temp.c_str(), path.c_str()) != 0) {
    if (written) error = errno;
    unlink(temp.c_str());
    return ErrnoToCode(error);
  }
  return 0;
}

// Runs change over the file's current contents inside the lock; writes the file
// when change reports that it changed something.
template <typename Change>
int32_t UpdateRegistry(Change change) {
  std::string path = RegistryFilePath();
  if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) {
    return ErrnoToCode(errno);
  }
  int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return ErrnoToCode(errno);
  while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  FileRegistry registry;
  int32_t result = ReadRegistry(path, &registry);
  bool changed = false;
  if (result == 0) result = change(registry, &changed);
  if (result == 0 && changed) result = ReplaceFile(path, registry);
  close(lock);
  return result;
}

int32_t OpenWith(const char* path, bool create, Key* key) {
  if (key == nullptr) return kErrorInvalidParameter;
  *key = nullptr;
  std::string section = LocalMachinePath(path == nullptr ? "" : path);
  FileRegistry registry;
  int32_t result;
  if (create) {
    result = UpdateRegistry([&](FileRegistry& r, bool* changed) {
      if (!KeyExists(r, section)) {
        AddKey(r, section);
        *changed = true;
      }
      registry = r;
      return 0;
    });
  } else {
    result = ReadRegistry(RegistryFilePath(), &registry);
    if (result == 0 && !KeyExists(registry, section)) result = kErrorFileNotFound;
  }
  if (result != 0) return result;
  auto* object = new (std::nothrow) KeyObject{section, !create, create, {section, {}}};
  if (object == nullptr) return kErrorNotEnoughMemory;
  if (const FileKey* found = FindKey(registry, section)) object->snapshot = *found;
  *key = object;
  return 0;
}

}  // namespace

int32_t OpenKey(const char* path, Key* key) {
  return OpenWith(path, false, key);
}

int32_t CreateKey(const char* path, Key* key) {
  return OpenWith(path, true, key);
}

int32_t CloseKey(Key key) {
  if (key == nullptr) return kErrorInvalidHandle;
  delete key;
  return 0;
}

int32_t QueryValue(Key key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size) {
  KeyObject* object = key;
  if (object == nullptr) return kErrorInvalidHandle;
  if (!object->canRead) return kErrorAccessDenied;
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  const FileValue* value = FindValue(object->snapshot, name == nullptr ? "" : name);
  if (value == nullptr) return kErrorFileNotFound;
  if (type != nullptr) *type = value->type;
  if (size == nullptr) return 0;
  uint32_t needed = static_cast<uint32_t>(value->data.size());
  if (data == nullptr) {
    *size = needed;
    return 0;
  }
  if (*size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  if (needed > 0) std::memcpy(data, value->data.data(), needed);
  *size = needed;
  return 0;
}

int32_t SetValue(Key key, const char* name, uint32_t type, const uint8_t* data, uint32_t size) {
  KeyObject* object = key;
  if (object == nullptr) return kErrorInvalidHandle;
  if (!object->canWrite) return kErrorAccessDenied;
  if (data == nullptr && size > 0) return kErrorInvalidParameter;
  std::vector<uint8_t> bytes;
  if (size > 0) bytes.assign(data, data + size);
  std::string valueName = name == nullptr ? "" : name;
  return UpdateRegistry([&](FileRegistry& r, bool* changed) {
    FileKey* target = FindKey(r, object->section);
    if (target == nullptr) target = &AddKey(r, object->section);
    PutValue(*target, valueName, type, bytes);
    *changed = true;
    return 0;
  });
}

int32_t DeleteValue(Key key, const char* name) {
  KeyObject* object = key;
  if (object == nullptr) return kErrorInvalidHandle;
  if (!object->canWrite) return kErrorAccessDenied;
  std::string valueName = name == nullptr ? "" : name;
  return UpdateRegistry([&](FileRegistry& r, bool* changed) {
    FileKey* target = FindKey(r, object->section);
    if (target == nullptr || !RemoveValue(*target, valueName)) return int32_t{kErrorFileNotFound};
    *changed = true;
    return int32_t{0};
  });
}

}  // namespace plat::reg

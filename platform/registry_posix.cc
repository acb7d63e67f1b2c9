// HKEY_LOCAL_MACHINE as one export file (PELORIN_REGISTRY, else
// /etc/pelorin/registry.reg). Below SOFTWARE a user's overlay file stands over it,
// as Windows virtualizes that key for a 32-bit program without the right to write
// there: a write the machine's file refuses goes to the overlay, and reads see the
// overlay's values before the machine's.
#include "platform/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/handle.h"
#include "platform/internal/registry_file.h"
#include "platform/internal/registry_overlay_posix.h"
#include "platform/internal/registry_store_posix.h"

namespace plat::reg {

// The object behind a Key.
struct KeyObject {
  std::string section;
  bool canRead;
  bool canWrite;
  // The files as they were when the key was opened; the user's is null when it
  // does not stand over this key.
  SharedRegistry machine;
  SharedRegistry user;
};

namespace {

constexpr const char* kDefaultFile = "/etc/pelorin/registry.reg";
constexpr const char* kOverlaidKey = "HKEY_LOCAL_MACHINE\\SOFTWARE";

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string MachineFilePath() {
  std::string path = EnvText("PELORIN_REGISTRY");
  return path.empty() ? kDefaultFile : path;
}

bool Overlaid(const std::string& section) {
  size_t n = std::strlen(kOverlaidKey);
  return section.size() >= n && SameName(section.substr(0, n), kOverlaidKey) &&
         (section.size() == n || section[n] == '\\');
}

// The user's overlay for reading; one that cannot be read or trusted is passed
// over, so that the machine's values still hold.
SharedRegistry LoadOverlay(const std::string& section) {
  std::string path;
  SharedRegistry user;
  if (!Overlaid(section) || !ReadableOverlay(&path) || LoadRegistryFile(path, &user) != 0) {
    return nullptr;
  }
  return user;
}

// A change of the machine's file that is refused for want of rights is made in the
// user's overlay, when the key has one. When the overlay cannot make it either (it
// has no such value to delete, or cannot be written) the refusal stands.
int32_t WriteKey(const std::string& section, const RegistryChange& change) {
  int32_t result = UpdateRegistryFile(MachineFilePath(), FileOwner::kMachine, change);
  std::string user;
  if (result != kErrorAccessDenied || !Overlaid(section) || !WritableOverlay(&user)) return result;
  return UpdateRegistryFile(user, FileOwner::kUser, change) == 0 ? 0 : result;
}

int32_t NewKey(KeyObject&& fields, Key* key) {
  auto* object = new (std::nothrow) KeyObject(std::move(fields));
  if (object == nullptr) return kErrorNotEnoughMemory;
  *key = object;
  return 0;
}

}  // namespace

void UseMachineRegistryOnly() {
  UseMachineFileOnly();
}

int32_t OpenKey(const char* path, Key* key) {
  if (key == nullptr) return kErrorInvalidParameter;
  *key = nullptr;
  std::string section = LocalMachinePath(path == nullptr ? "" : path);
  SharedRegistry machine;
  int32_t result = LoadRegistryFile(MachineFilePath(), &machine);
  if (result != 0) return result;
  SharedRegistry user = LoadOverlay(section);
  if (!KeyExists(*machine, section) && (user == nullptr || !KeyExists(*user, section))) {
    return kErrorFileNotFound;
  }
  return NewKey({section, true, false, std::move(machine), std::move(user)}, key);
}

int32_t CreateKey(const char* path, Key* key) {
  if (key == nullptr) return kErrorInvalidParameter;
  *key = nullptr;
  std::string section = LocalMachinePath(path == nullptr ? "" : path);
  int32_t result = WriteKey(section, [&](FileRegistry& r, bool* changed) {
    if (!KeyExists(r, section)) {
      AddKey(r, section);
      *changed = true;
    }
    return 0;
  });
  if (result != 0) return result;
  return NewKey({section, false, true, nullptr, nullptr}, key);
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
  std::string valueName = name == nullptr ? "" : name;
  const FileValue* value = nullptr;
  for (const SharedRegistry& file : {object->user, object->machine}) {
    const FileKey* found = file == nullptr ? nullptr : FindKey(*file, object->section);
    if (value == nullptr && found != nullptr) value = FindValue(*found, valueName);
  }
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
  return WriteKey(object->section, [&](FileRegistry& r, bool* changed) {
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
  return WriteKey(object->section, [&](FileRegistry& r, bool* changed) {
    FileKey* target = FindKey(r, object->section);
    if (target == nullptr || !RemoveValue(*target, valueName)) return int32_t{kErrorFileNotFound};
    *changed = true;
    return int32_t{0};
  });
}

std::string StoreName() {
  return MachineFilePath();
}

std::string StoreProblem() {
  std::string path = MachineFilePath();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "";
}

}  // namespace plat::reg

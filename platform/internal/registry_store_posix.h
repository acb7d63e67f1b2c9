// The files behind the POSIX registry: the machine's file and a user's overlay.
// Reading goes through a cache that keeps a file's parse while the file stays the
// same; writing holds a lock and renames a finished copy into place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/internal/registry_file.h"

namespace plat::reg {

// ERROR_REGISTRY_IO_FAILED: a file that cannot be taken as a registry at all.
constexpr int32_t kErrorRegistryIo = 1016;

// The registry's result code for a failed file operation.
int32_t RegistryErrorFromErrno(int error);

using SharedRegistry = std::shared_ptr<const FileRegistry>;

// Who a registry file belongs to: a new file of a user is private, and its
// directories are made on the first write.
enum class FileOwner { kMachine, kUser };

// The file's keys and values as it stands; a missing file is an empty registry.
// Never blocks on a file that is not a regular one: it is refused.
int32_t LoadRegistryFile(const std::string& path, SharedRegistry* registry);

// Runs change over the file's current contents inside the file's lock and writes
// the file when change reports that it changed something. A symbolic link is
// written through: the file it leads to is locked and replaced.
using RegistryChange = std::function<int32_t(FileRegistry& registry, bool* changed)>;
int32_t UpdateRegistryFile(const std::string& path, FileOwner owner, const RegistryChange& change);

}  // namespace plat::reg

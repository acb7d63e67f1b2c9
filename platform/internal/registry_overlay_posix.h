// Where a user's overlay over HKEY_LOCAL_MACHINE\SOFTWARE lies, and whether this
// process may take it. Its place comes from the environment, which a process may
// have from someone else (root under su without "-" or sudo -E keeps the user's
// XDG_CONFIG_HOME), so the place counts only when nobody but this user can have
// put or changed what stands there.
#pragma once

#include <string>

namespace plat::reg {

// The overlay this process reads, when there is one it may trust: the file exists,
// and it and each directory from the configuration directory (or the home) down to
// it are owned by the effective user, writable by no one else and no symbolic
// links. Never for root, nor once the process asked for the machine's file alone.
bool ReadableOverlay(std::string* path);

// The overlay this process writes, with its missing directories made (mode 0700),
// under the same rules; the file itself may be missing.
bool WritableOverlay(std::string* path);

// From now on the machine's file alone: no overlay is read or written.
void UseMachineFileOnly();

}  // namespace plat::reg

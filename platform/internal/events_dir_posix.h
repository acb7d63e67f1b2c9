// Internal to the POSIX layer: the directory of named objects (named events and
// window message sockets) and the file names that stand for object names.
#pragma once

#include <string>

namespace plat::posix {

// PELORIN_EVENTS_DIR, else $XDG_RUNTIME_DIR/pelorin-events, else
// /tmp/pelorin-events-UID; created with mode 0700 when missing (*made, when
// given, tells whether this call made it). Gives false (and sets the last
// error) when it cannot be made or another user owns it.
bool EventsDirectory(std::string* path, bool* made = nullptr);
// Makes the directory when missing (mode 0700) and checks that it is one, owned
// by this user; false with the last error set otherwise.
bool MakeEventsDirectory(const std::string& path, bool* made = nullptr);

// The file name for an object name: bytes outside A-Z a-z 0-9 . _ - become %XX;
// a result longer than 200 bytes is cut to 183 bytes, "~" and the 16 hex digits
// of the 64-bit FNV-1a hash of the whole name. The names "." and ".." become
// "%2E" and "%2E%2E", so that no name is the directory itself or its parent.
std::string ObjectFileName(const std::string& name);

}  // namespace plat::posix

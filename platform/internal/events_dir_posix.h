// Internal to the POSIX layer: the directory of named objects (named events and
// window message sockets) and the file names that stand for object names.
//
// The directory is PELORIN_EVENTS_DIR, else $XDG_RUNTIME_DIR/pelorin-events when
// that runtime directory is this user's, else pelorin-events-HOST in the home
// directory's .cache (each of them this user's and open to nobody else), else
// /tmp/pelorin-events-UID. Whichever it is, it is used only when this process made
// it (mode 0700) or it is a directory of this user that no one else may enter;
// anything else (another user's, a symbolic link, one open to others) is refused
// and said so on standard error, once for each path. The directory is reached only
// through descriptors: its parent's to make it and open it (O_NOFOLLOW), its own,
// checked with fstat, for everything inside it, never by its path again.
#pragma once

#include <string>

namespace plat::posix {

// The path of the directory to use, made when missing (*made, when given, tells
// whether this call made it). False (with the last error set) when it cannot be
// made or is refused.
bool EventsDirectory(std::string* path, bool* made = nullptr);

// The descriptor the layer keeps of the checked directory at path (as given by
// EventsDirectory), made again first when missing or replaced. It stays open for
// the life of the process, also after the directory was replaced, since other
// threads may still be using it. -1 with the last error set when the directory
// cannot be made or what stands at the path is refused.
int EventsDirectoryDescriptor(const std::string& path, bool* made = nullptr);
// As EventsDirectoryDescriptor, but a descriptor of the caller's own (its own open
// file description, so that flock on it excludes other threads too), to close.
int OpenEventsDirectory(const std::string& path, bool* made = nullptr);
// The kept descriptor while the checked directory still stands at path, else -1;
// makes nothing.
int ExistingEventsDirectory(const std::string& path);

// The file name for an object name: bytes outside A-Z a-z 0-9 . _ - become %XX;
// a result longer than 200 bytes is cut to 183 bytes, "~" and the 16 hex digits
// of the 64-bit FNV-1a hash of the whole name. The names "." and ".." become
// "%2E" and "%2E%2E", so that no name is the directory itself or its parent.
std::string ObjectFileName(const std::string& name);

}  // namespace plat::posix

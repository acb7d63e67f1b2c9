// The registry below HKEY_LOCAL_MACHINE: opening, reading, creating keys and
// writing values, with the Windows result codes (0 success, 2 not found, 5 access
// denied, 234 more data). On POSIX the registry is a text file in the registry
// editor's export format (see registry_file.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace plat::reg {

// An open key: closed by CloseKey (ScopedKey closes it when it goes).
struct KeyObject;
using Key = KeyObject*;

constexpr uint32_t kTypeNone = 0;
constexpr uint32_t kTypeSz = 1;
constexpr uint32_t kTypeExpandSz = 2;
constexpr uint32_t kTypeBinary = 3;
constexpr uint32_t kTypeDword = 4;
constexpr uint32_t kTypeMultiSz = 7;

// From now on the machine's own values alone: what a user keeps for themselves
// below SOFTWARE (the POSIX overlay) is neither read nor written. For a program
// whose settings only the machine's administrator may choose.
void UseMachineRegistryOnly();

// Opens the key at the path below HKEY_LOCAL_MACHINE for reading values; the empty
// path opens HKEY_LOCAL_MACHINE itself.
int32_t OpenKey(const char* path, Key* key);
// Creates the key (and its parents) when missing and opens it for writing values.
int32_t CreateKey(const char* path, Key* key);
int32_t CloseKey(Key key);

// Reads a value the way RegQueryValueExA does: the type and data go to the places
// given (each may be null); *size holds the room in bytes and gets the size of the
// data. Data larger than the room gives 234 with *size set to what it needs; no
// data place gives 0 with the size. A null or empty name reads the unnamed value.
int32_t QueryValue(Key key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size);
int32_t SetValue(Key key, const char* name, uint32_t type, const uint8_t* data, uint32_t size);
int32_t DeleteValue(Key key, const char* name);

// Where HKEY_LOCAL_MACHINE is kept, for a person: on POSIX the machine's file, on
// Windows "the registry".
std::string StoreName();
// Why the store cannot be read, for a person (the system's error text): on POSIX
// when the machine's file is missing, is not a regular file or cannot be read.
// Empty when it can be read, and always on Windows.
std::string StoreProblem();

}  // namespace plat::reg

namespace plat {
template <>
struct HandleCloser<reg::Key> {
  static void Close(reg::Key key) { reg::CloseKey(key); }
};
namespace reg {
using ScopedKey = Owned<Key>;
}  // namespace reg
}  // namespace plat

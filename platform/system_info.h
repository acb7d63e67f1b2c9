// The platform family, the user's default locale identifier and the return of
// freed memory.
//
// POSIX: the family is NT unless PELORIN_PLATFORM=9x, read at every call. The
// locale identifier is that of the RFC 1766 tag of the first non-empty of LC_ALL,
// LC_MESSAGES, LANG when the tag is a common one (en-us 0x0409, de-de 0x0407,
// fr-fr 0x040C, ...), else en-us 0x0409. MLang's stand-in gives for exactly that
// identifier the tag taken from the environment, so a user whose locale has no
// identifier in the table still gets the tag of that locale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

constexpr uint32_t kPlatformWin32Windows = 1;  // the 9x family
constexpr uint32_t kPlatformWin32Nt = 2;

// dwPlatformId of GetVersionExA (the 148-byte structure); 0 when the call fails.
uint32_t PlatformId();
// GetUserDefaultLCID.
uint32_t UserDefaultLcid();

// Gives the pages of freed memory back to the system where the allocator would
// keep them resident (glibc's malloc_trim), after a pass that allocated much and
// freed it again. Nothing on Windows, whose heap decommits free pages itself.
void ReleaseFreedMemory();
// Before any other thread runs: one pool of memory for all threads, so that
// ReleaseFreedMemory reaches all of it, and up to keptBytes of freed memory kept
// for the next allocations (those up to that size included) rather than fresh
// pages taken from the system for each large allocation and handed back at its
// release. Nothing on Windows.
void ConfigureAllocator(size_t keptBytes);

}  // namespace plat

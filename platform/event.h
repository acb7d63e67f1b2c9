// Auto-reset events, unnamed or named, and the waits on one or many handles of
// any waitable kind.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace plat {

// Security for named objects; see OpenSecurityAttributes.
struct SecurityAttributes;

// Creates an auto-reset event. With a name, creates the named event or opens it
// when it exists (in this or another process; the last error is then
// kErrorAlreadyExists and the initial state is not applied); names are
// case-sensitive, and an empty name is no name.
// Gives null on failure (GetLastError tells why).
Event NewEvent(const char* name, bool initiallySet, const SecurityAttributes* attributes = nullptr);
bool SetEvent(Event event);
bool ResetEvent(Event event);

// Attributes that let any account of the machine open a named object where the
// system has access control (on POSIX the objects stay the owner's). Built on
// first use, never null, valid for the life of the process; where no security
// descriptor can be made they carry none, which means default security.
const SecurityAttributes* OpenSecurityAttributes();

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 258;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

// Waits until the handle is signalled or the time runs out. Taking an
// auto-reset event resets it. Any waitable kind converts to Waitable.
uint32_t WaitForSingleObject(Waitable handle, uint32_t timeoutMs);
// Waits until any one handle is signalled: kWaitObject0 + the lowest index that
// could be taken, kWaitTimeout, or kWaitFailed. Only the handle reported is taken.
// Windows takes at most 64 handles (POSIX any number); a wait on more is a
// WaitList (platform/wait_list.h).
uint32_t WaitForMultipleObjects(uint32_t count, const Waitable* handles, uint32_t timeoutMs);

}  // namespace plat

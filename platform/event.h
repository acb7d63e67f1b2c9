// Auto-reset events, unnamed or named. Waiting on them is platform/wait.h.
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

// Whether named objects (named events, and on POSIX the windows' message sockets)
// have a place that no other user can take or enter. On POSIX: the events
// directory (see platform/internal/events_dir_posix.h); when it is refused, the
// reason has been written on standard error. Always true on Windows, whose object
// namespace is the system's own.
bool NamedObjectsPrivate();

}  // namespace plat

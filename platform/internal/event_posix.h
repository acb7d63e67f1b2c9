// Internal to the POSIX layer: the socket event selection ties a socket to an
// unnamed event, so that the event counts as signalled while the socket is
// readable or closed.
#pragma once

#include "platform/handle.h"

namespace plat::posix {

// Gives false when the handle is not an unnamed event.
bool AttachSocket(Handle event, int socketFd);
void DetachSocket(Handle event);

// Named events (event_named_posix.cc). Opening an existing one sets the last
// error to kErrorAlreadyExists, and its initial state is then not applied.
Handle CreateNamedEvent(const char* name, bool initiallySet);
bool IsNamedEvent(Handle handle);
bool SetNamedEvent(Handle handle);
bool ResetNamedEvent(Handle handle);

}  // namespace plat::posix

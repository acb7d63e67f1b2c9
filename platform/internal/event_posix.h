// Internal to the POSIX layer: the socket event selection ties a socket to an
// unnamed event, so that the event counts as signalled while the socket is
// readable or closed, or, while it connects, once the connect has ended.
#pragma once

#include "platform/handle.h"

namespace plat::posix {

// Gives false when the handle is not an unnamed event.
bool AttachSocket(Event event, int socketFd, bool connecting);
void DetachSocket(Event event);

// Named events (event_named_posix.cc). Opening an existing one sets the last
// error to kErrorAlreadyExists, and its initial state is then not applied.
Event CreateNamedEvent(const char* name, bool initiallySet);
bool IsNamedEvent(Event handle);
bool SetNamedEvent(Event handle);
bool ResetNamedEvent(Event handle);

}  // namespace plat::posix

// Internal to the POSIX layer: the socket event selection ties a socket to an
// unnamed event, so that the event counts as signalled while the socket is
// readable or closed.
#pragma once

#include "platform/handle.h"

namespace plat::posix {

// Gives false when the handle is not an unnamed event.
bool AttachSocket(Handle event, int socketFd);
void DetachSocket(Handle event);

}  // namespace plat::posix

// The protocol's receives from the server's socket, through a buffer of their
// own: a long message costs a system call per 64 KiB rather than one per line
// area of 4000 bytes. The bytes and their order are the socket's; a receive that
// finds the buffer empty is the socket's own, its result and last error too.
#pragma once

#include "platform/net.h"

namespace pelorin {

// As plat::net::RecvNoWait, which it calls through the system calls' table.
int RecvAhead(plat::net::Socket socket, char* buffer, int length);
// Bytes of the socket are held here: a wait for the socket to be readable would
// not see them.
bool HasReceivedAhead(plat::net::Socket socket);
// Drops what is held, at the end of a connection.
void ForgetReceivedAhead();

}  // namespace pelorin

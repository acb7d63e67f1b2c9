// Internal to the POSIX layer: where the message socket of a window class lives,
// and the address to bind or connect to for it.
#pragma once

#include <sys/un.h>

#include <string>

namespace plat::posix {

// The socket's path in the events directory, and its address. A path too long for
// a socket address is reached through a descriptor of the directory that stays
// open for the life of the process.
bool WindowSocketAddress(const char* className, std::string* directory, std::string* path,
                         sockaddr_un* address);

}  // namespace plat::posix

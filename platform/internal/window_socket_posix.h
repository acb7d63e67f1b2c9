// Internal to the POSIX layer: the message sockets of window classes in the
// events directory. Each process that registers a class listens on its own
// socket, "window." + class name + "@" + process id, and the first of them also
// on the class's common one, "window." + class name (each named as the named
// event of that name would be; "@" never stands in such a name itself).
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <string>

namespace plat::posix {

struct WindowSocketName {
  std::string directory;
  std::string file;  // inside the directory
  std::string path;
  sockaddr_un address;
};

// The common socket of the class (processId 0) or that of one process. A path
// too long for a socket address is reached through a descriptor of the
// directory, kept open while the directory stays the same.
bool WindowSocketAddress(const char* className, int processId, WindowSocketName* name);

// Connects without blocking: the descriptor, or -1 with errno.
int ConnectUnix(const sockaddr_un& address);

// Binds and listens (non-blocking) on the name, replacing a socket file nobody
// listens on. -1 with kErrorClassAlreadyExists when a live listener or a file
// that is no socket holds the name. *inode: the socket file's.
int ClaimSocket(const WindowSocketName& name, ino_t* inode);
// Removes the socket file if it still is the one claimed.
void ReleaseSocketFile(const WindowSocketName& name, ino_t inode);
// Whether the file at the name is the one claimed.
bool SocketFileIs(const WindowSocketName& name, ino_t inode);

}  // namespace plat::posix

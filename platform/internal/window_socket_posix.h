// Internal to the POSIX layer: the message sockets of window classes in the
// events directory. Each process that registers a class listens on its own
// socket, "window." + class name + "@" + process id, and the first of them also
// on the class's common one, "window." + class name (each named as the named
// event of that name would be; "@" never stands in such a name itself).
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <string>

#include "platform/internal/events_dir_guard_posix.h"

namespace plat::posix {

struct WindowSocketName {
  std::string directory;
  std::string file;  // inside the directory
  std::string path;
  sockaddr_un address;
};

// The common socket of the class (processId 0) or that of one process. The
// address reaches the file through the layer's descriptor of the checked
// directory (/proc/self/fd), never through the directory's path.
bool WindowSocketAddress(const char* className, int processId, WindowSocketName* name);

// Connects without blocking: the descriptor, or -1 with errno.
int ConnectUnix(const sockaddr_un& address);

// Binds and listens (non-blocking) on the name, replacing a socket file nobody
// listens on; the socket file is made mode 0600 whatever the umask. -1 with
// kErrorClassAlreadyExists when a live listener or a file that is no socket
// holds the name. *inode: the socket file's.
int ClaimSocket(const WindowSocketName& name, ino_t* inode);
// Removes the socket file if it still is the one claimed.
void ReleaseSocketFile(const WindowSocketName& name, ino_t inode);
// Whether the file at the name is the one claimed.
bool SocketFileIs(const WindowSocketName& name, ino_t inode);
// Whether the process at the other end of an accepted connection runs as this
// user (SO_PEERCRED); any other connection is closed unread.
bool PeerIsThisUser(int fd);

// One listening socket of a class, polled through the class's epoll descriptor.
// Its descriptor keeps its number once opened, so that the guard can put a new
// socket in its place while the window's loop polls.
struct ClassSocket {
  WindowSocketName name;
  int pollFd = -1;  // the class's
  int fd = -1;
  ino_t inode = 0;
  bool held = false;  // listening, and the file at the name is this socket's
  GuardedFile guard;
};

// Names the socket (processId 0: the common one) and guards it from then on.
bool OpenClassSocket(const char* className, int processId, int pollFd, ClassSocket* socket);
// Listens on the name unless it does already; false when another listener or
// another kind of file has it. The guard calls it again when the file goes.
bool TakeName(ClassSocket* socket);
// Stops guarding, removes the file if it is still the socket's, and closes it.
void CloseClassSocket(ClassSocket* socket);
// At exit: stops guarding and removes the file, leaving the descriptor to
// threads that still run.
void LeaveName(ClassSocket* socket);

}  // namespace plat::posix

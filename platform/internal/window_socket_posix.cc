#include "platform/internal/window_socket_posix.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/handle.h"
#include "platform/internal/events_dir_posix.h"
#include "platform/window.h"

namespace plat::posix {
namespace {

bool Fill(const std::string& text, sockaddr_un* address) {
  if (text.size() >= sizeof address->sun_path) return false;
  text.copy(address->sun_path, text.size());
  address->sun_path[text.size()] = '\0';
  return true;
}

// A full backlog also means someone listens.
bool SomeoneListens(const sockaddr_un& address) {
  int fd = ConnectUnix(address);
  if (fd >= 0) close(fd);
  return fd >= 0 || errno == EAGAIN;
}

int Listen(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd >= 0 && (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                  listen(fd, 16) != 0)) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) SetLastError(kErrorAccessDenied);
  return fd;
}

// The address of a file in the directory open as dirFd: reached through the
// descriptor, never by the directory's path.
bool AddressIn(int dirFd, const std::string& file, sockaddr_un* address) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  return Fill("/proc/self/fd/" + std::to_string(dirFd) + "/" + file, address);
}

// Holds the directory's lock, which keeps two processes from both taking a
// stale file's place; -1 when the directory cannot be had.
int LockDirectory(const std::string& directory) {
  int dirFd = OpenEventsDirectory(directory);
  if (dirFd >= 0 && flock(dirFd, LOCK_EX) != 0) {
    close(dirFd);
    dirFd = -1;
  }
  return dirFd;
}

void UnlockDirectory(int dirFd) {
  flock(dirFd, LOCK_UN);
  close(dirFd);
}

// Another process has the name now: the socket closes (its waiting senders
// hear so) and a placeholder keeps the number.
void DropName(ClassSocket* socket) {
  if (!socket->held) return;
  epoll_ctl(socket->pollFd, EPOLL_CTL_DEL, socket->fd, nullptr);
  int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder >= 0) {
    dup3(placeholder, socket->fd, O_CLOEXEC);
    close(placeholder);
  }
  socket->held = false;
}

void RestoreName(void* owner) {
  TakeName(static_cast<ClassSocket*>(owner));
}

}  // namespace

bool WindowSocketAddress(const char* className, int processId, WindowSocketName* name) {
  if (className == nullptr || !EventsDirectory(&name->directory)) return false;
  name->file = ObjectFileName(std::string("window.") + className);
  if (processId != 0) name->file += "@" + std::to_string(processId);
  name->path = name->directory + "/" + name->file;
  int fd = EventsDirectoryDescriptor(name->directory);
  if (fd < 0) return false;
  if (AddressIn(fd, name->file, &name->address)) return true;
  SetLastError(kErrorInvalidParameter);
  return false;
}

int ConnectUnix(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int ClaimSocket(const WindowSocketName& name, ino_t* inode) {
  int dirFd = LockDirectory(name.directory);
  if (dirFd < 0) {
    SetLastError(kErrorAccessDenied);
    return -1;
  }
  int fd = -1;
  sockaddr_un address;
  struct stat info;
  bool exists = fstatat(dirFd, name.file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!AddressIn(dirFd, name.file, &address)) {
    SetLastError(kErrorInvalidParameter);
  } else if (exists && (!S_ISSOCK(info.st_mode) || SomeoneListens(address))) {
    SetLastError(kErrorClassAlreadyExists);
  } else if (exists && unlinkat(dirFd, name.file.c_str(), 0) != 0) {
    SetLastError(kErrorAccessDenied);
  } else {
    fd = Listen(address);
    // The socket takes its mode from the umask; inside the 0700 directory no
    // one else reaches it before it is the owner's only.
    if (fd >= 0 && (fchmodat(dirFd, name.file.c_str(), 0600, 0) != 0 ||
                    fstatat(dirFd, name.file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)) {
      unlinkat(dirFd, name.file.c_str(), 0);
      close(fd);
      fd = -1;
      SetLastError(kErrorAccessDenied);
    }
    if (fd >= 0) *inode = info.st_ino;
  }
  UnlockDirectory(dirFd);
  return fd;
}

namespace {

bool SocketFileIn(int dirFd, const std::string& file, ino_t inode) {
  struct stat info;
  return dirFd >= 0 && fstatat(dirFd, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISSOCK(info.st_mode) && info.st_ino == inode;
}

}  // namespace

bool SocketFileIs(const WindowSocketName& name, ino_t inode) {
  return SocketFileIn(ExistingEventsDirectory(name.directory), name.file, inode);
}

void ReleaseSocketFile(const WindowSocketName& name, ino_t inode) {
  if (ExistingEventsDirectory(name.directory) < 0) return;
  int dirFd = LockDirectory(name.directory);
  if (SocketFileIn(dirFd, name.file, inode)) unlinkat(dirFd, name.file.c_str(), 0);
  if (dirFd >= 0) UnlockDirectory(dirFd);
}

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == geteuid();
}

bool OpenClassSocket(const char* className, int processId, int pollFd, ClassSocket* socket) {
  socket->pollFd = pollFd;
  if (!WindowSocketAddress(className, processId, &socket->name)) return false;
  socket->guard = {socket->name.directory, socket->name.file, RestoreName, socket};
  TakeName(socket);
  GuardFile(&socket->guard);
  return true;
}

bool TakeName(ClassSocket* socket) {
  if (socket->held && SocketFileIs(socket->name, socket->inode)) return true;
  ino_t inode = 0;
  int fd = ClaimSocket(socket->name, &inode);
  if (fd < 0) {
    DropName(socket);
    return false;
  }
  if (socket->fd < 0) {
    socket->fd = fd;
  } else {
    dup3(fd, socket->fd, O_CLOEXEC);
    close(fd);
  }
  epoll_event ready{};
  ready.events = EPOLLIN;
  ready.data.fd = socket->fd;
  epoll_ctl(socket->pollFd, EPOLL_CTL_ADD, socket->fd, &ready);
  socket->inode = inode;
  socket->held = true;
  return true;
}

void LeaveName(ClassSocket* socket) {
  UnguardFile(&socket->guard);
  if (socket->held) ReleaseSocketFile(socket->name, socket->inode);
}

void CloseClassSocket(ClassSocket* socket) {
  LeaveName(socket);
  if (socket->fd >= 0) close(socket->fd);
  socket->fd = -1;
  socket->held = false;
}

}  // namespace plat::posix

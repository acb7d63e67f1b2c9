#include "platform/internal/window_socket_posix.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/handle.h"
#include "platform/internal/events_dir_posix.h"
#include "platform/window.h"

namespace plat::posix {
namespace {

// A descriptor of the directory, opened again once the directory was made anew.
// A replaced descriptor stays open: another thread may still bind through it.
int DirectoryDescriptor(const std::string& directory) {
  static std::mutex lock;
  static std::map<std::string, int>& opened = *new std::map<std::string, int>;
  std::lock_guard<std::mutex> hold(lock);
  struct stat now, kept;
  if (stat(directory.c_str(), &now) != 0) return -1;
  auto it = opened.find(directory);
  if (it != opened.end() && fstat(it->second, &kept) == 0 && kept.st_dev == now.st_dev &&
      kept.st_ino == now.st_ino) {
    return it->second;
  }
  int fd = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) opened[directory] = fd;
  return fd;
}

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

// Holds the directory's lock, which keeps two processes from both taking a
// stale file's place; -1 when the directory cannot be opened.
int LockDirectory(const std::string& directory) {
  int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  name->address = sockaddr_un{};
  name->address.sun_family = AF_UNIX;
  if (Fill(name->path, &name->address)) return true;
  int fd = DirectoryDescriptor(name->directory);
  if (fd >= 0 && Fill("/proc/self/fd/" + std::to_string(fd) + "/" + name->file, &name->address)) {
    return true;
  }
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
  struct stat info;
  bool exists = lstat(name.path.c_str(), &info) == 0;
  if (exists && (!S_ISSOCK(info.st_mode) || SomeoneListens(name.address))) {
    SetLastError(kErrorClassAlreadyExists);
  } else if (exists && unlink(name.path.c_str()) != 0) {
    SetLastError(kErrorAccessDenied);
  } else {
    fd = Listen(name.address);
    if (fd >= 0) *inode = lstat(name.path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  UnlockDirectory(dirFd);
  return fd;
}

bool SocketFileIs(const WindowSocketName& name, ino_t inode) {
  struct stat info;
  return lstat(name.path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == inode;
}

void ReleaseSocketFile(const WindowSocketName& name, ino_t inode) {
  int dirFd = LockDirectory(name.directory);
  if (SocketFileIs(name, inode)) unlink(name.path.c_str());
  if (dirFd >= 0) UnlockDirectory(dirFd);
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

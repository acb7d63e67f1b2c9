#include "platform/internal/window_socket_posix.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/handle.h"
#include "platform/internal/events_dir_posix.h"

namespace plat::posix {
namespace {

// A descriptor of the directory, opened once per directory.
int DirectoryDescriptor(const std::string& directory) {
  static std::mutex lock;
  static std::map<std::string, int> opened;
  std::lock_guard<std::mutex> hold(lock);
  auto it = opened.find(directory);
  if (it != opened.end()) return it->second;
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

}  // namespace

bool WindowSocketAddress(const char* className, std::string* directory, std::string* path,
                         sockaddr_un* address) {
  if (className == nullptr || !EventsDirectory(directory)) return false;
  std::string name = ObjectFileName(std::string("window.") + className);
  *path = *directory + "/" + name;
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  if (Fill(*path, address)) return true;
  int fd = DirectoryDescriptor(*directory);
  if (fd >= 0 && Fill("/proc/self/fd/" + std::to_string(fd) + "/" + name, address)) return true;
  SetLastError(kErrorInvalidParameter);
  return false;
}

}  // namespace plat::posix

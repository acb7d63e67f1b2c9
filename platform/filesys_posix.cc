#include "platform/filesys.h"

#include <limits.h>
#include <unistd.h>

namespace plat {

bool GetWorkingDirectory(char* buffer, size_t size) {
  return getcwd(buffer, size) != nullptr;
}

bool SetWorkingDirectory(const char* path) {
  return path != nullptr && chdir(path) == 0;
}

char DirectorySeparator() {
  return '/';
}
char PathListSeparator() {
  return ':';
}
const char* HelpSwitch() {
  return "";
}

std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string file(path, static_cast<size_t>(n));
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace plat

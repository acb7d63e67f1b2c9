#include "platform/filesys.h"

#include <direct.h>
#include <windows.h>

namespace plat {

bool GetWorkingDirectory(char* buffer, size_t size) {
  return _getcwd(buffer, static_cast<int>(size)) != nullptr;
}

bool SetWorkingDirectory(const char* path) {
  return path != nullptr && _chdir(path) == 0;
}

char DirectorySeparator() {
  return '\\';
}
char PathListSeparator() {
  return ';';
}
const char* HelpSwitch() {
  return "/?";
}

std::string ProgramDirectory() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return "";
  std::string file(path, n);
  size_t slash = file.find_last_of("\\/");
  if (slash == std::string::npos) return "";
  return file.substr(0, slash);
}

}  // namespace plat

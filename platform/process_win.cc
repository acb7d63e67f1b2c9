#include "platform/process.h"

#include "platform/internal/handle_win.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/internal/command_line.h"

namespace plat {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Drive-absolute (C:\x) or UNC (\\server\share\x). Drive-relative (C:x) and
// root-relative (\x) names hang on the working directory, so they are not.
bool IsAbsolute(const std::string& name) {
  if (name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
      IsSeparator(name[2])) {
    return true;
  }
  return name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1]);
}

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The non-empty entries of a ';' list, each without the quotes around it.
std::vector<std::string> ListEntries(const std::string& list) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
      entry = entry.substr(1, entry.size() - 2);
    if (!entry.empty()) entries.push_back(entry);
    start = end + 1;
  }
  return entries;
}

// Batch files are run by the command interpreter, a shell that would give the
// server's command line its own meaning: they are never started.
bool IsBatchFile(const std::string& name) {
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("\\/:", dot) != std::string::npos)
    return false;
  std::string extension = name.substr(dot);
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".bat" || extension == ".cmd";
}

bool HasExtension(const std::string& name) {
  size_t last = name.find_last_of("\\/:");
  return name.find('.', last == std::string::npos ? 0 : last + 1) != std::string::npos;
}

// As CreateProcessA takes a name: ".exe" appended when it has no extension.
bool FindFile(const std::string& path, std::string* found) {
  std::string name = HasExtension(path) ? path : path + ".exe";
  if (IsBatchFile(name) || !IsFile(name)) return false;
  *found = name;
  return true;
}

std::string Joined(const std::string& dir, const std::string& name) {
  return dir + (IsSeparator(dir.back()) ? "" : "\\") + name;
}

// The directory of this program's file, empty when it cannot be told.
std::string ProgramDirectory() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  std::string file(path, n);
  size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// A directory that one of the calls below fills in, empty on failure.
std::string SystemPath(UINT(WINAPI* get)(LPSTR, UINT)) {
  char path[MAX_PATH + 1];
  UINT n = get(path, sizeof path);
  return n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
}

// Where CreateProcessA looks for a bare name, in its order, less the working
// directory: a file planted there is never started in the program's place.
std::vector<std::string> SearchDirectories() {
  std::vector<std::string> dirs;
  dirs.push_back(ProgramDirectory());
  dirs.push_back(SystemPath(GetSystemDirectoryA));
  std::string windows = SystemPath(GetWindowsDirectoryA);
  if (!windows.empty()) dirs.push_back(Joined(windows, "System"));
  dirs.push_back(windows);
  std::string path;
  if (GetEnvVar("PATH", &path)) {
    for (std::string& dir : ListEntries(path))
      dirs.push_back(dir);
  }
  return dirs;
}

// An absolute name as given, a bare name in the directories above; only
// absolute directories count, and a relative name with a directory is refused.
bool FindProgram(const std::string& name, std::string* found) {
  if (IsAbsolute(name)) return FindFile(name, found);
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return false;
  for (const std::string& dir : SearchDirectories()) {
    if (!dir.empty() && IsAbsolute(dir) && FindFile(Joined(dir, name), found)) return true;
  }
  return false;
}

}  // namespace

char* ReadEnvironmentBlock() {
  return GetEnvironmentStringsA();
}

void ReleaseEnvironmentBlock(char* block) {
  if (block != nullptr) FreeEnvironmentStringsA(block);
}

bool SetEnvVar(const char* name, const char* value) {
  return SetEnvironmentVariableA(name, value) != 0;
}

bool GetEnvVar(const char* name, std::string* value) {
  DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) {
    // An empty variable also gives 0, but without an error.
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value->clear();
    return true;
  }
  std::string text(needed, '\0');
  DWORD got = GetEnvironmentVariableA(name, text.data(), needed);
  if (got >= needed) return false;
  text.resize(got);
  *value = text;
  return true;
}

bool StartProcess(const char* application, char* commandLine, const char* environment,
                  ProcessInfo* info) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  std::string found;
  if (application == nullptr) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty() || !FindProgram(args[0], &found)) {
      ::SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    application = found.c_str();
    // A program started on its command line alone gets the caller's start-up
    // information, as a program started by another would.
    GetStartupInfoA(&startup);
  }
  PROCESS_INFORMATION created = {};
  if (!CreateProcessA(application, commandLine, nullptr, nullptr, FALSE, 0,
                      const_cast<char*>(environment), nullptr, &startup, &created)) {
    return false;
  }
  ::CloseHandle(created.hThread);
  info->process.reset(win::FromSystem<Process>(created.hProcess));
  info->processId = created.dwProcessId;
  return true;
}

bool ProcessExitCode(Process process, uint32_t* code) {
  DWORD value = 0;
  if (!GetExitCodeProcess(win::ToSystem(process), &value)) return false;
  *code = value;
  return true;
}

}  // namespace plat

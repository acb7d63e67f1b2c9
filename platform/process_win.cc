#include "platform/process.h"

#include "platform/internal/handle_win.h"

#include <new>

namespace plat {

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
  // A program started on its command line alone gets the caller's start-up
  // information, as a program started by another would.
  if (application == nullptr) GetStartupInfoA(&startup);
  PROCESS_INFORMATION created = {};
  if (!CreateProcessA(application, commandLine, nullptr, nullptr, FALSE, 0,
                      const_cast<char*>(environment), nullptr, &startup, &created)) {
    return false;
  }
  ::CloseHandle(created.hThread);
  info->process = win::FromSystem<Process>(created.hProcess);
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

#include "platform/dynlib.h"

#include <string>

#include "platform/error_text.h"
#include "platform/internal/handle_win.h"

namespace plat {

namespace {
thread_local DWORD loadError = 0;
}  // namespace

Module LoadModule(const char* name) {
  HMODULE module = ::LoadLibraryA(name);
  loadError = module == nullptr ? ::GetLastError() : 0;
  return win::FromSystem<Module>(module);
}

std::string ModuleLoadErrorText() {
  return loadError == 0 ? std::string() : SystemErrorLine(loadError);
}

ModuleProc ModuleSymbol(Module module, const char* name) {
  return reinterpret_cast<ModuleProc>(
      reinterpret_cast<void*>(::GetProcAddress(win::ToSystem<HMODULE>(module), name)));
}

bool UnloadModule(Module module) {
  return ::FreeLibrary(win::ToSystem<HMODULE>(module)) != 0;
}

}  // namespace plat

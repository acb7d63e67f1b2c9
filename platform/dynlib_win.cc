#include "platform/dynlib.h"

#include <windows.h>

namespace plat {

Module LoadModule(const char* name) {
  return ::LoadLibraryA(name);
}

ModuleProc ModuleSymbol(Module module, const char* name) {
  return reinterpret_cast<ModuleProc>(
      reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name)));
}

bool UnloadModule(Module module) {
  return ::FreeLibrary(static_cast<HMODULE>(module)) != 0;
}

}  // namespace plat

#include "platform/dynlib.h"

#include "platform/internal/handle_win.h"

namespace plat {

Module LoadModule(const char* name) {
  return win::FromSystem<Module>(::LoadLibraryA(name));
}

ModuleProc ModuleSymbol(Module module, const char* name) {
  return reinterpret_cast<ModuleProc>(
      reinterpret_cast<void*>(::GetProcAddress(win::ToSystem<HMODULE>(module), name)));
}

bool UnloadModule(Module module) {
  return ::FreeLibrary(win::ToSystem<HMODULE>(module)) != 0;
}

}  // namespace plat

// Libraries loaded at run time: load by name, look up an entry point, unload.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace plat {

// A loaded library: released by UnloadModule (ScopedModule does it when it goes).
struct ModuleObject;
using Module = ModuleObject*;
// An entry point; cast it to the function type the library documents.
using ModuleProc = void (*)();

// What GetLastError gives after a failed load or look-up.
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;

// LoadLibraryA. Null on failure (kErrorModNotFound on POSIX). On POSIX a name
// without a directory is looked for in the program's own directory first, then by the
// dynamic loader's search (which reaches the current directory only when
// LD_LIBRARY_PATH holds an empty or "." entry); a name ending in ".dll" is also tried
// with ".so" in its place. A name with a directory is loaded from that path.
Module LoadModule(const char* name);
// Why the calling thread's last LoadModule failed, for a person: POSIX the loader's
// text (dlerror) of the form that was there to load, else of the first tried;
// Windows the system's text of the error. Empty when it loaded.
std::string ModuleLoadErrorText();
// GetProcAddress: null when the library has no such entry point.
ModuleProc ModuleSymbol(Module module, const char* name);
// FreeLibrary.
bool UnloadModule(Module module);

template <>
struct HandleCloser<Module> {
  static void Close(Module module) { UnloadModule(module); }
};
using ScopedModule = Owned<Module>;

}  // namespace plat

#include "platform/dynlib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/handle.h"

namespace plat {
namespace {

std::string ProgramDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

bool EndsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".dll";
}

// The names to hand to dlopen, in order. Bare names never reach dlopen unchanged
// with a slash, so none is taken relative to the current directory.
std::vector<std::string> Candidates(const std::string& name) {
  std::vector<std::string> forms{name};
  if (EndsWithDll(name)) forms.push_back(name.substr(0, name.size() - 4) + ".so");
  if (name.find('/') != std::string::npos) return forms;
  std::vector<std::string> candidates;
  std::string dir = ProgramDirectory();
  if (!dir.empty()) {
    for (const std::string& form : forms)
      candidates.push_back(dir + "/" + form);
  }
  for (const std::string& form : forms)
    candidates.push_back(form);
  return candidates;
}

thread_local std::string loadError;

// A form that is there says more (a missing symbol, a wrong architecture) than
// the forms that are not.
void KeepLoadError(const std::string& candidate, bool first) {
  const char* text = dlerror();
  if (text == nullptr) return;
  bool there = candidate.find('/') != std::string::npos && access(candidate.c_str(), F_OK) == 0;
  if (first || there) loadError = text;
}

}  // namespace

Module LoadModule(const char* name) {
  loadError.clear();
  if (name == nullptr || *name == '\0') {
    loadError = "no module name";
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  bool first = true;
  for (const std::string& candidate : Candidates(name)) {
    if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      loadError.clear();
      return reinterpret_cast<Module>(module);
    }
    KeepLoadError(candidate, first);
    first = false;
  }
  SetLastError(kErrorModNotFound);
  return nullptr;
}

std::string ModuleLoadErrorText() {
  return loadError;
}

ModuleProc ModuleSymbol(Module module, const char* name) {
  void* symbol = module != nullptr && name != nullptr ? dlsym(module, name) : nullptr;
  if (symbol == nullptr) SetLastError(kErrorProcNotFound);
  return reinterpret_cast<ModuleProc>(symbol);
}

bool UnloadModule(Module module) {
  if (module == nullptr || dlclose(module) != 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return true;
}

}  // namespace plat

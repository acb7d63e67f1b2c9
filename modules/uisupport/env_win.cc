#include <windows.h>

#include "modules/uisupport/text.h"

namespace uisupport {

std::string EnvText(const char* name) {
  char small[512];
  DWORD needed = GetEnvironmentVariableA(name, small, sizeof small);
  if (needed == 0) return "";
  if (needed < sizeof small) return std::string(small, needed);
  std::string text(needed, '\0');
  DWORD got = GetEnvironmentVariableA(name, text.data(), needed);
  text.resize(got < needed ? got : 0);
  return text;
}

}  // namespace uisupport

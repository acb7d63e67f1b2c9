#include <cstdlib>

#include "modules/uisupport/text.h"

namespace uisupport {

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace uisupport

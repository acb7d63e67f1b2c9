#include "platform/test_env_posix.h"

#include <stdlib.h>

namespace plat {

void SetEnvForTest(const char* name, const char* value) {
  if (value == nullptr)
    unsetenv(name);
  else
    setenv(name, value, 1);
}

}  // namespace plat

// POSIX only, for tests: the environment variables that the POSIX layer reads
// (locale, platform family) set from a test without OS headers of its own.
#pragma once

namespace plat {

// setenv, or unsetenv when value is null.
void SetEnvForTest(const char* name, const char* value);

}  // namespace plat

// What tests may ask of the POSIX registry beyond its interface.
#pragma once

#include <cstdint>

namespace plat::reg {

// How many times this process has parsed a registry file; a read that the cache
// answers adds nothing.
uint64_t RegistryParseCountForTesting();

}  // namespace plat::reg

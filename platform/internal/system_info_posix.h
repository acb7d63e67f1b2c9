// Internal to the POSIX system layer.
#pragma once

#include <string>

namespace plat {

// The RFC 1766 tag of the user's locale from the environment, "" when there is none.
std::string UserLocaleTag();

}  // namespace plat

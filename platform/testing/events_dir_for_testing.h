// Test seam of the POSIX directory of named objects (named events and window
// message sockets), for tests only.
#pragma once

#include <string>

namespace plat::posix {

// Tests point the directory elsewhere; an empty path returns to the usual choice
// (PELORIN_EVENTS_DIR, XDG_RUNTIME_DIR, /tmp).
void SetEventsDirectoryForTesting(const std::string& path);

}  // namespace plat::posix

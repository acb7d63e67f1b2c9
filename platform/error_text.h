// The system's message text for a Windows error code.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Windows: FormatMessageA's text from the system in the default language, as
// the system gives it (with its own line end). POSIX: the C library's strerror
// text of the errno that corresponds to the code. Empty when there is none.
std::string SystemErrorText(uint32_t code);

// The text for one line: without the line end and spaces it may end in, or
// "error CODE" when the system has none.
std::string SystemErrorLine(uint32_t code);

}  // namespace plat

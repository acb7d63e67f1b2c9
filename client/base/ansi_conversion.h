// Conversions between UTF-16 and the system ANSI code page, for the spooler and
// event calls that take or give ANSI texts.
#pragma once

#include <memory>

namespace pelorin {

// A new UTF-16 text; null for a null input, a failed conversion or no memory.
std::unique_ptr<char16_t[]> AnsiToWide(const char* text);
// A new ANSI text; null for a null input, a failed conversion or no memory.
std::unique_ptr<char[]> WideToAnsi(const char16_t* text);

}  // namespace pelorin

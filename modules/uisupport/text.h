// Texts of the records the client passes: zero-terminated UTF-16, shown as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace uisupport {

// Unpaired surrogates become U+FFFD. Takes the 16-bit unit of the platform's
// record texts: char16_t, or wchar_t on Windows.
std::string Utf16ToUtf8(const uint16_t* text);
template <typename Unit>
std::string Utf16ToUtf8(const Unit* text) {
  static_assert(sizeof(Unit) == 2);
  return Utf16ToUtf8(reinterpret_cast<const uint16_t*>(text));
}
// The text in double quotes with \" \\ and control bytes escaped, or null.
std::string QuotedOrNull(const uint16_t* text);
template <typename Unit>
std::string QuotedOrNull(const Unit* text) {
  static_assert(sizeof(Unit) == 2);
  return QuotedOrNull(reinterpret_cast<const uint16_t*>(text));
}
// Bytes as lower-case hex digits.
std::string Hex(const unsigned char* bytes, size_t count);
// The environment variable's value, or empty when it is not set. On Windows the
// process's own block, so a variable set with SetEnvironmentVariable counts.
std::string EnvText(const char* name);

}  // namespace uisupport

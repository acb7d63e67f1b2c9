// Conversions between the system ANSI code page and UTF-16: MultiByteToWideChar
// and WideCharToMultiByte with CP_ACP, no flags, no default character, over a whole
// zero-terminated input.
//
// With no output (null or room 0) each gives the number of units or bytes needed,
// terminator included; otherwise it converts and gives the number written,
// terminator included. 0 is a failure: a null input (kErrorInvalidParameter), or
// an output too small (kErrorInsufficientBuffer), as GetLastError then tells.
//
// POSIX: the ANSI code page is the C library's multibyte encoding of the current
// LC_CTYPE, so programs call InitLocale at start. A byte sequence that is not valid
// there becomes U+FFFD and a character it cannot hold becomes '?', as Windows
// substitutes without flags. Characters beyond U+FFFF are surrogate pairs.
#pragma once

namespace plat {

// setlocale(LC_CTYPE, "") on POSIX, so the user's locale sets the ANSI code page;
// nothing to do on Windows. False when the locale the environment names is missing.
bool InitLocale();

int MultiByteToUtf16(const char* text, char16_t* out, int room);
int Utf16ToMultiByte(const char16_t* text, char* out, int room);

}  // namespace plat

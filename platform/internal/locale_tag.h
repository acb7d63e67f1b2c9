// RFC 1766 locale tags and Windows locale identifiers, derived from the POSIX
// locale settings. Pure functions: the POSIX system layer feeds them the
// environment; tests feed them values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

constexpr uint32_t kLcidEnglishUs = 0x0409;

// The tag of the first non-empty of LC_ALL, LC_MESSAGES, LANG (null counts as
// empty): "de_DE.UTF-8" gives "de-de", "fr" gives "fr"; language, '-', region in
// lower case, codeset and modifier dropped. "C", "POSIX" (with or without a
// codeset), a malformed value or no value gives "".
std::string Rfc1766TagFromLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The locale identifier of a lower-case tag from a table of common ones, 0 when
// the tag is not in it.
uint32_t LcidFromRfc1766Tag(std::string_view tag);
// The table's tag of an identifier, "" when it is not in it.
std::string_view Rfc1766TagFromLcid(uint32_t lcid);

}  // namespace plat

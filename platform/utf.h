// UTF-8 and UTF-16 by code point: malformed UTF-8 and unpaired surrogates become
// U+FFFD in whole-text conversions. Portable and on its own, so the client, the
// layer and the alert UI modules all convert with the one implementation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The UTF-8 of one code point below 0x110000 in out: 1 to 4 bytes, the count
// returned. A surrogate code point takes three bytes like any other below 0x10000.
size_t EncodeUtf8(char32_t code, char* out);
void AppendUtf8(char32_t code, std::string* out);

// The UTF-16 of one code point below 0x110000 in out: one unit, or a surrogate
// pair for code points from 0x10000; the count returned.
size_t EncodeUtf16(char32_t code, char16_t* out);

// The code point of the UTF-8 sequence at text[*at], *at moved past it. An
// overlong, surrogate or cut-off sequence gives U+FFFD and moves on by one byte.
char32_t NextUtf8CodePoint(std::string_view text, size_t* at);

// The code point at text[*at], *at moved past it: a high surrogate and the low
// one after it make one; any other unit, an unpaired surrogate included, stands
// for itself.
char32_t NextUtf16CodePoint(std::u16string_view text, size_t* at);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace plat

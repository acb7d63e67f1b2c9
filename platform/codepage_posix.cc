#include "platform/codepage.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/handle.h"
#include "platform/utf.h"

namespace plat {
namespace {

// Writes one unit when there is room; counts it either way. False when an output
// was given and is full.
struct Sink16 {
  char16_t* out;
  int room;
  int count = 0;
  bool Put(char16_t unit) {
    if (out != nullptr) {
      if (count >= room) return false;
      out[count] = unit;
    }
    ++count;
    return true;
  }
};

bool PutCodePoint(Sink16& sink, char32_t c) {
  char16_t units[2];
  size_t count = EncodeUtf16(c, units);
  for (size_t i = 0; i < count; ++i) {
    if (!sink.Put(units[i])) return false;
  }
  return true;
}

int Fail(uint32_t code) {
  SetLastError(code);
  return 0;
}

}  // namespace

bool InitLocale() {
  return std::setlocale(LC_CTYPE, "") != nullptr;
}

int MultiByteToUtf16(const char* text, char16_t* out, int room) {
  if (text == nullptr) return Fail(kErrorInvalidParameter);
  Sink16 sink{room > 0 ? out : nullptr, room};
  std::mbstate_t state = {};
  size_t left = std::strlen(text) + 1;
  while (left > 0) {
    wchar_t wide = 0;
    size_t used = std::mbrtowc(&wide, text, left, &state);
    char32_t c = static_cast<char32_t>(wide);
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
      // Not valid in this encoding, or cut off by the end: one byte at a time.
      state = {};
      c = kReplacementCharacter;
      used = 1;
    } else if (used == 0) {
      used = 1;  // the terminator
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
    if (!PutCodePoint(sink, c)) return Fail(kErrorInsufficientBuffer);
    text += used;
    left -= used;
  }
  return sink.count;
}

int Utf16ToMultiByte(const char16_t* text, char* out, int room) {
  if (text == nullptr) return Fail(kErrorInvalidParameter);
  char* target = room > 0 ? out : nullptr;
  // The terminator is converted too; a lone surrogate stays itself, which no
  // multibyte locale can encode, so it becomes '?' below.
  std::u16string_view units(text, std::char_traits<char16_t>::length(text) + 1);
  size_t at = 0;
  std::mbstate_t state = {};
  int count = 0;
  while (true) {
    char32_t c = NextUtf16CodePoint(units, &at);
    char bytes[MB_LEN_MAX];
    size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
    if (length == static_cast<size_t>(-1)) {
      state = {};
      bytes[0] = '?';
      length = 1;
    }
    if (target != nullptr) {
      if (static_cast<size_t>(room - count) < length) return Fail(kErrorInsufficientBuffer);
      std::memcpy(target + count, bytes, length);
    }
    count += static_cast<int>(length);
    if (c == 0) return count;
  }
}

}  // namespace plat

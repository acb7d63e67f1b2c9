#include "platform/utf.h"

namespace plat {
namespace {

bool IsSurrogate(char32_t code) {
  return code >= 0xD800 && code < 0xE000;
}

}  // namespace

size_t EncodeUtf8(char32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

void AppendUtf8(char32_t code, std::string* out) {
  char bytes[4];
  out->append(bytes, EncodeUtf8(code, bytes));
}

size_t EncodeUtf16(char32_t code, char16_t* out) {
  if (code < 0x10000) {
    out[0] = static_cast<char16_t>(code);
    return 1;
  }
  code -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (code >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  return 2;
}

char32_t NextUtf8CodePoint(std::string_view text, size_t* at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(*at);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  if (length == 0 || *at + length > text.size()) {
    ++*at;
    return kReplacementCharacter;
  }
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    unsigned char next = byte(*at + i);
    if ((next & 0xC0) != 0x80) {
      ++*at;
      return kReplacementCharacter;
    }
    code = (code << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || IsSurrogate(code)) {
    ++*at;
    return kReplacementCharacter;
  }
  *at += length;
  return code;
}

char32_t NextUtf16CodePoint(std::u16string_view text, size_t* at) {
  char32_t unit = text[(*at)++];
  if (unit >= 0xD800 && unit < 0xDC00 && *at < text.size() && text[*at] >= 0xDC00 &&
      text[*at] < 0xE000) {
    char32_t low = text[(*at)++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return unit;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      out.push_back(static_cast<char16_t>(text[at++]));
      continue;
    }
    char16_t units[2];
    out.append(units, EncodeUtf16(NextUtf8CodePoint(text, &at), units));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (text[at] < 0x80) {
      out.push_back(static_cast<char>(text[at++]));
      continue;
    }
    char32_t code = NextUtf16CodePoint(text, &at);
    AppendUtf8(IsSurrogate(code) ? kReplacementCharacter : code, &out);
  }
  return out;
}

}  // namespace plat

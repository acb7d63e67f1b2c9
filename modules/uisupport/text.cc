#include "modules/uisupport/text.h"

#include <cstdio>

#include "platform/utf.h"

namespace uisupport {

std::string Utf16ToUtf8(const uint16_t* text) {
  std::u16string units;
  for (const uint16_t* p = text; *p != 0; ++p)
    units.push_back(static_cast<char16_t>(*p));
  return plat::Utf16ToUtf8(units);
}

std::string QuotedOrNull(const uint16_t* text) {
  if (text == nullptr) return "null";
  std::string out = "\"";
  for (unsigned char c : Utf16ToUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Hex(const unsigned char* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

}  // namespace uisupport

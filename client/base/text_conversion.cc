#include "client/base/text_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "client/base/allocation.h"
#include "platform/utf.h"

namespace pelorin {
namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Widens the ASCII bytes at the start of the n bytes into out, sixteen at a time
// where the processor has the vector moves for it; gives how many.
size_t WidenAscii(const unsigned char* bytes, size_t n, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (_mm_movemask_epi8(chunk) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
  }
#endif
  for (; i < n && bytes[i] < 0x80; ++i)
    out[i] = bytes[i];
  return i;
}

}  // namespace

size_t Utf16Length(const char16_t* text) {
  size_t length = 0;
  while (text[length] != 0)
    ++length;
  return length;
}

bool Utf16Equal(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr) return a == b;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

size_t EncodeUtf8(const char16_t* units, size_t count, char* out, size_t room) {
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    // Each unit alone, a surrogate too, so every sequence is one to three bytes.
    char bytes[4];
    size_t length = plat::EncodeUtf8(units[i], bytes);
    if (room - used < length) break;
    std::memcpy(out + used, bytes, length);
    used += length;
  }
  return used;
}

int DecodeUtf8(const char* bytes, size_t count, char16_t* out, size_t room, size_t* consumed,
               size_t* written) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  size_t pos = 0;
  size_t units = 0;
  int result = kDecodeComplete;
  while (pos < count) {
    if (units == room) {
      result = kDecodeNoRoom;
      break;
    }
    // A run of ASCII, most texts whole, widens as it is found.
    size_t run = WidenAscii(in + pos, std::min(count - pos, room - units), out + units);
    pos += run;
    units += run;
    if (run != 0) continue;
    unsigned char b = in[pos];
    char16_t unit;
    size_t length;
    if (b < 0x80) {
      unit = b;
      length = 1;
    } else if ((b & 0xE0) == 0xC0) {
      if (count - pos < 2) {
        result = kDecodeTruncatedTwo;
        break;
      }
      if (!IsContinuation(in[pos + 1])) {
        result = kDecodeBadFirstContinuation;
        break;
      }
      unit = static_cast<char16_t>(((b & 0x1F) << 6) | (in[pos + 1] & 0x3F));
      length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      if (count - pos < 3) {
        result = kDecodeTruncatedThree;
        break;
      }
      if (!IsContinuation(in[pos + 1])) {
        result = kDecodeBadFirstContinuation;
        break;
      }
      if (!IsContinuation(in[pos + 2])) {
        result = kDecodeBadSecondContinuation;
        break;
      }
      unit = static_cast<char16_t>(((b & 0x0F) << 12) | ((in[pos + 1] & 0x3F) << 6) |
                                   (in[pos + 2] & 0x3F));
      length = 3;
    } else {
      result = kDecodeBadLead;
      break;
    }
    out[units++] = unit;
    pos += length;
  }
  if (consumed != nullptr) *consumed = pos;
  if (written != nullptr) *written = units;
  return result;
}

Utf8Text Utf16ToUtf8(const char16_t* text) {
  if (text == nullptr) return nullptr;
  size_t n = Utf16Length(text);
  if (n > (SIZE_MAX - 1) / 3) return nullptr;
  Utf8Text out(NewZeroedArray<char>(3 * n + 1));
  if (!out) return nullptr;
  EncodeUtf8(text, n, out.get(), 3 * n);
  return out;
}

Utf16Text Utf8ToUtf16(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text);
  Utf16Text out(NewArray<char16_t>(n + 1));
  if (!out) return nullptr;
  size_t consumed = 0;
  size_t written = 0;
  // A faulty sequence ends the text after the units decoded before it.
  DecodeUtf8(text, n, out.get(), n, &consumed, &written);
  out[written] = u'\0';
  return out;
}

}  // namespace pelorin

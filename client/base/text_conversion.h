// UTF-16 inside the client, UTF-8 on the wire. Every unit is converted on its own:
// surrogate pairs are not combined, and sequences are one to three bytes long.
#pragma once

#include <cstddef>
#include <memory>

namespace pelorin {

// Owned zero-terminated texts; null stands for a missing text.
using Utf8Text = std::unique_ptr<char[]>;
using Utf16Text = std::unique_ptr<char16_t[]>;

// New texts; null for a null input or when there is no memory.
Utf8Text Utf16ToUtf8(const char16_t* text);
Utf16Text Utf8ToUtf16(const char* text);

// Writes the UTF-8 of the units into out, stopping before a sequence that does
// not fit the room; gives the number of bytes written.
size_t EncodeUtf8(const char16_t* units, size_t count, char* out, size_t room);

// Results of DecodeUtf8.
enum DecodeResult {
  kDecodeComplete = 0,
  kDecodeNoRoom = 1,
  kDecodeTruncatedTwo = 2,
  kDecodeTruncatedThree = 3,
  kDecodeBadLead = -1,
  kDecodeBadFirstContinuation = -2,
  kDecodeBadSecondContinuation = -3,
};

// Writes the UTF-16 units of the bytes into out, and reports the bytes consumed
// (and, when asked, the units written) up to where it stopped.
int DecodeUtf8(const char* bytes, size_t count, char16_t* out, size_t room, size_t* consumed,
               size_t* written = nullptr);

// Units before the terminating zero.
size_t Utf16Length(const char16_t* text);
// Exact comparison unit by unit; two null texts are equal, null and a text are not.
bool Utf16Equal(const char16_t* a, const char16_t* b);

}  // namespace pelorin

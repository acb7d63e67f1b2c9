#include "client/base/ansi_conversion.h"

#include "client/base/allocation.h"
#include "platform/codepage.h"

namespace pelorin {

// Both ask for the size first (terminator included), then convert into a buffer
// of exactly that size.
std::unique_ptr<char16_t[]> AnsiToWide(const char* text) {
  if (text == nullptr) return nullptr;
  int units = plat::MultiByteToUtf16(text, nullptr, 0);
  if (units <= 0) return nullptr;
  std::unique_ptr<char16_t[]> wide(NewArray<char16_t>(units));
  if (!wide || plat::MultiByteToUtf16(text, wide.get(), units) <= 0) return nullptr;
  return wide;
}

std::unique_ptr<char[]> WideToAnsi(const char16_t* text) {
  if (text == nullptr) return nullptr;
  int bytes = plat::Utf16ToMultiByte(text, nullptr, 0);
  if (bytes <= 0) return nullptr;
  std::unique_ptr<char[]> ansi(NewArray<char>(bytes));
  if (!ansi || plat::Utf16ToMultiByte(text, ansi.get(), bytes) <= 0) return nullptr;
  return ansi;
}

}  // namespace pelorin

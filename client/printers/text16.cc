#include "client/printers/text16.h"

#include <cstring>
#include <new>

namespace pelorin {

size_t Text16Length(const char16_t* text) {
  size_t length = 0;
  while (text[length] != u'\0')
    ++length;
  return length;
}

Text16 CopyText16(const char16_t* text) {
  if (text == nullptr) return nullptr;
  size_t units = Text16Length(text) + 1;
  Text16 copy(new (std::nothrow) char16_t[units]);
  if (copy) std::memcpy(copy.get(), text, units * sizeof(char16_t));
  return copy;
}

bool Text16Equal(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr) return a == b;
  while (*a != u'\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace pelorin

#include "client/base/decimal.h"

namespace pelorin {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsCDigit(char c) {
  return c >= '0' && c <= '9';
}

int32_t ReadDecimal(const char* text) {
  if (text == nullptr) return 0;
  while (IsCSpace(*text))
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint32_t value = 0;
  for (; IsCDigit(*text); ++text)
    value = value * 10u + static_cast<uint32_t>(*text - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace pelorin

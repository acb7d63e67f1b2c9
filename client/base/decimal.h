// Decimal numbers read the way the C library's atoi reads them.
#pragma once

#include <cstdint>

namespace pelorin {

// White space of the C locale: space, tab, line feed, vertical tab, form feed,
// carriage return.
bool IsCSpace(char c);
bool IsCDigit(char c);

// Leading white space and one sign are passed over; reading stops at the first
// byte that is not a digit; no digits give 0. Digits beyond the range of 32 bits
// wrap around instead of being undefined. Null gives 0.
int32_t ReadDecimal(const char* text);

}  // namespace pelorin

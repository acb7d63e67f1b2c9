// Small helpers for the zero-terminated UTF-16 texts of the printer records.
#pragma once

#include <cstddef>

#include "client/printers/printer_records.h"

namespace pelorin {

size_t Text16Length(const char16_t* text);
// A new copy; null for a null text or when memory runs out.
Text16 CopyText16(const char16_t* text);
// Exact comparison unit by unit; two null texts are equal, null and a text are not.
bool Text16Equal(const char16_t* a, const char16_t* b);

}  // namespace pelorin

// Internal to the POSIX spooler: the printers as the Windows records the
// spooler calls hand out, packed in the caller's buffer with the sized-call
// protocol, in one of the two text families (char16_t: UTF-16; char: the
// locale's multibyte encoding).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/internal/printer_entry_posix.h"

namespace plat::spool::posix {

// Whether the family can list the printer: by the name it lists, the printer must
// open again. A name that is not valid UTF-8, that holds a zero byte, or (for the
// ANSI family) that the locale's encoding cannot write would be listed as another
// name, which no open finds.
template <typename Char>
bool ListableName(const std::string& name);

// Packs the printers as Info records (PrinterInfo2W with char16_t, PrinterInfo2A
// with char) into buffer: *needed gets the size they take, and a buffer too
// small for that (or forceShort) fails with ERROR_INSUFFICIENT_BUFFER. No
// printers take no room.
template <typename Info, typename Char>
bool PackRecords(const std::vector<PrinterEntry>& printers, void* buffer, uint32_t size,
                 uint32_t* needed, bool forceShort);

}  // namespace plat::spool::posix

// Internal to the POSIX spooler: the choice of spooler, and the spool directory
// chosen with PELORIN_SPOOLER=dir:PATH, its printer files and its default entry.
//
//   PATH/printers/NAME.printer  one printer per file, in byte order of the file names
//   PATH/default                the "windows" "device" profile entry (first line)
//
// A printer file holds UTF-8 lines key=value: name (required), driver, port,
// attributes and status (decimal or 0x hexadecimal), jobs (decimal), and the
// knobs open=fail, getprinter=fail, notify=fail. Unknown keys are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal/printer_entry_posix.h"

namespace plat::spool::posix {

enum class SpoolerKind : uint8_t { kNone, kDirectory, kCups };

// The spooler in use, from the test override, else PELORIN_SPOOLER: "dir:PATH"
// the spool directory PATH (given in *dir), "cups", empty or unset the system's
// CUPS, anything else none.
SpoolerKind CurrentSpooler(std::string* dir);
// The spool directory in use; false when the spooler is not one.
bool CurrentSpoolDirectory(std::string* dir);

// The printers of dir in spooler order; files without a name are left out. A
// missing directory has none.
std::vector<PrinterEntry> ReadPrinters(const std::string& dir);

// The names of dir's printer files in spooler order.
std::vector<std::string> ListPrinterFiles(const std::string& dir);

inline constexpr std::string_view kPrinterFileEnd = ".printer";

// A name of a printer file (NAME.printer), not a writer's temporary file.
bool IsPrinterFileName(const std::string& name);
// The printer's own file name, NAME.printer.
std::string PrinterFileName(const std::string& printerName);

// Reads one printer file; false when it cannot be read or has no name.
bool ReadPrinterFile(const std::string& path, PrinterEntry* printer);

// The first line of dir/default without its line end; false when there is no file.
bool ReadDefaultEntry(const std::string& dir, std::string* entry);

// Texts: the files are UTF-8 (wide texts convert with platform/utf.h); ANSI texts
// the C library's multibyte encoding of the current LC_CTYPE locale. Malformed
// input becomes U+FFFD, or '?' where the ANSI encoding cannot hold a character.
std::string Utf8ToAnsi(const std::string& text);
// ASCII texts convert as they are where the locale's encoding writes ASCII as
// ASCII, as every encoding a POSIX system offers for LC_CTYPE does.
bool IsAscii(std::string_view text);

// dir/printers/fileName.
std::string PrinterFilePath(const std::string& dir, const std::string& fileName);
bool LocaleKeepsAscii();
std::string AnsiToUtf8(const std::string& text);

}  // namespace plat::spool::posix

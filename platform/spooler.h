// The print spooler: printer enumeration, printer handles and their state,
// change notifications, and the profile entry that names the default printer.
//
// Windows: the system spooler (winspool). POSIX: chosen by PELORIN_SPOOLER, read
// at every call: "dir:PATH" is the spool directory
// (platform/internal/spool_dir_posix.h); "cups", empty or unset the system's CUPS
// through libcups, with the scheduler every CUPS client of this user talks to
// (CUPS_SERVER, client.conf, the local socket). With any other value enumeration
// succeeds with no printers, every open fails with ERROR_INVALID_PRINTER_NAME and
// the profile entry is missing.
//
// CUPS: every queue in the scheduler's order, its name, the driver from
// printer-make-and-model, the device URI as the port name, 0x8 for a shared
// queue, 0x4 for the default destination (the user's, else the scheduler's),
// printer-state stopped as paused, processing as printing, queued-job-count as
// the job count. The default's profile entry is "NAME,winspool,DEVICE-URI". A
// scheduler that cannot be reached lists no printers; opening and re-reading a
// printer then fail with RPC_S_SERVER_UNAVAILABLE. Change notifications:
// platform/internal/cups_watch_posix.h.
//
// Include this header before <windows.h>: the constants carry the Windows names,
// which that header defines as macros.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace plat::spool {

constexpr uint32_t PRINTER_ENUM_LOCAL = 0x2;
constexpr uint32_t PRINTER_ENUM_CONNECTIONS = 0x4;
constexpr uint32_t PRINTER_ATTRIBUTE_DEFAULT = 0x4;
constexpr uint32_t PRINTER_ATTRIBUTE_SHARED = 0x8;
constexpr uint32_t PRINTER_STATUS_PAUSED = 0x1;
constexpr uint32_t PRINTER_STATUS_PRINTING = 0x400;
constexpr uint32_t PRINTER_CHANGE_ALL = 0x7777FFFF;

constexpr uint32_t kErrorInvalidLevel = 124;
constexpr uint32_t kErrorRpcServerUnavailable = 1722;

// The level-2 printer record, laid out as the system's, with UTF-16 texts.
struct PrinterInfo2W {
  char16_t* pServerName;
  char16_t* pPrinterName;
  char16_t* pShareName;
  char16_t* pPortName;
  char16_t* pDriverName;
  char16_t* pComment;
  char16_t* pLocation;
  void* pDevMode;
  char16_t* pSepFile;
  char16_t* pPrintProcessor;
  char16_t* pDatatype;
  char16_t* pParameters;
  void* pSecurityDescriptor;
  uint32_t Attributes;
  uint32_t Priority;
  uint32_t DefaultPriority;
  uint32_t StartTime;
  uint32_t UntilTime;
  uint32_t Status;
  uint32_t cJobs;
  uint32_t AveragePPM;
};

// The same record with texts in the ANSI code page (on POSIX: the C library's
// multibyte encoding of the LC_CTYPE locale; characters it cannot hold become '?').
struct PrinterInfo2A {
  char* pServerName;
  char* pPrinterName;
  char* pShareName;
  char* pPortName;
  char* pDriverName;
  char* pComment;
  char* pLocation;
  void* pDevMode;
  char* pSepFile;
  char* pPrintProcessor;
  char* pDatatype;
  char* pParameters;
  void* pSecurityDescriptor;
  uint32_t Attributes;
  uint32_t Priority;
  uint32_t DefaultPriority;
  uint32_t StartTime;
  uint32_t UntilTime;
  uint32_t Status;
  uint32_t cJobs;
  uint32_t AveragePPM;
};

// An open printer. Not a waitable handle: release it with ClosePrinter only.
struct PrinterObject;
using PrinterHandle = PrinterObject*;

// Enumerates printers at level 2 (the only level offered) into buffer: the
// records first, then every text they point to, all inside the buffer. name is
// null (this machine). Sized-call protocol: when size is too small (a null
// buffer counts as size 0) the call fails with ERROR_INSUFFICIENT_BUFFER and
// *needed holds the size required; on success *needed is the size used and
// *returned the number of records. No printers: success with 0 and 0.
bool EnumPrintersWide(uint32_t flags, const char16_t* name, uint32_t level, void* buffer,
                      uint32_t size, uint32_t* needed, uint32_t* returned);
bool EnumPrintersAnsi(uint32_t flags, const char* name, uint32_t level, void* buffer, uint32_t size,
                      uint32_t* needed, uint32_t* returned);

// Opens the printer of that exact name with default access. Failure: false,
// *printer null, GetLastError() says why (ERROR_INVALID_PRINTER_NAME for a
// printer that does not exist).
bool OpenPrinterWide(const char16_t* name, PrinterHandle* printer);
bool OpenPrinterAnsi(const char* name, PrinterHandle* printer);
bool ClosePrinter(PrinterHandle printer);

// The printer's level-2 record (ANSI texts) as it is at the call,
// with the same sized-call protocol as the enumeration. Fails when the printer
// has gone.
bool GetPrinterAnsi(PrinterHandle printer, uint32_t level, void* buffer, uint32_t size,
                    uint32_t* needed);

// A waitable change notification for changes of the kinds in filter
// (PRINTER_CHANGE_ALL for all), or kInvalidHandle<ChangeNotification>. Once a change happens the
// handle is signalled and stays so (waits do not reset it) until
// NextChangeNotification re-arms it. Re-arm first, then re-read the state: a
// change after the re-arm signals again.
ChangeNotification FirstChangeNotification(PrinterHandle printer, uint32_t filter);
// Re-arms the notification. *changeBits (may be null) gets the kinds of change
// seen; on POSIX the filter when it was signalled, else 0.
bool NextChangeNotification(ChangeNotification notification, uint32_t* changeBits);
bool CloseChangeNotification(ChangeNotification notification);

// The profile entry key of section (the "windows" "device" entry names the
// default printer). Copies the entry, else defaultText (null: empty), into out
// and gives the number of units copied without the terminating zero; a text
// that does not fit is cut to capacity - 1 units. On POSIX only "windows"
// "device" exists (letter case aside): the first line of PATH/default of the
// spool directory.
uint32_t GetProfileStringWide(const char16_t* section, const char16_t* key,
                              const char16_t* defaultText, char16_t* out, uint32_t capacity);

}  // namespace plat::spool

namespace plat {
template <>
struct HandleCloser<spool::PrinterHandle> {
  static void Close(spool::PrinterHandle printer) { spool::ClosePrinter(printer); }
};
template <>
struct HandleCloser<ChangeNotification> {
  static void Close(ChangeNotification notification) {
    spool::CloseChangeNotification(notification);
  }
};
namespace spool {
using ScopedPrinter = Owned<PrinterHandle>;
using ScopedChangeNotification = Owned<ChangeNotification>;
}  // namespace spool
}  // namespace plat

/*
 * Forwards the printer calls to the Windows spooler, casting handles, records and UTF-16 texts
 * instead of converting them. That holds only while the constants and record layouts equal the
 * system's, so both are checked at compile time. Sizes, counts and change bits come back through
 * local DWORDs before they reach the caller. An enumeration that succeeded may still be turned
 * into a short-buffer failure by a test. The testing hooks at the end have no effect here.
 */
#include "platform/spooler.h"

#include <cstddef>

#include "platform/internal/spooler_seams.h"
#include "platform/testing/spooler_for_testing.h"

namespace {
// Our constants carry the Windows names, which <windows.h> turns into macros:
// take their values before it comes in, and check them against its values below.
constexpr uint32_t kEnumLocal = plat::spool::PRINTER_ENUM_LOCAL;
constexpr uint32_t kEnumConnections = plat::spool::PRINTER_ENUM_CONNECTIONS;
constexpr uint32_t kAttributeDefault = plat::spool::PRINTER_ATTRIBUTE_DEFAULT;
constexpr uint32_t kAttributeShared = plat::spool::PRINTER_ATTRIBUTE_SHARED;
constexpr uint32_t kStatusPaused = plat::spool::PRINTER_STATUS_PAUSED;
constexpr uint32_t kStatusPrinting = plat::spool::PRINTER_STATUS_PRINTING;
constexpr uint32_t kChangeAll = plat::spool::PRINTER_CHANGE_ALL;
}  // namespace

#include <windows.h>
#include <winspool.h>

#include "platform/internal/handle_win.h"

// After the includes the bare names on the right are the Windows macros, so a constant that
// differs from the system's stops the build.
static_assert(kEnumLocal == PRINTER_ENUM_LOCAL);
static_assert(kEnumConnections == PRINTER_ENUM_CONNECTIONS);
static_assert(kAttributeDefault == PRINTER_ATTRIBUTE_DEFAULT);
static_assert(kAttributeShared == PRINTER_ATTRIBUTE_SHARED);
static_assert(kStatusPaused == PRINTER_STATUS_PAUSED);
static_assert(kStatusPrinting == PRINTER_STATUS_PRINTING);
static_assert(kChangeAll == PRINTER_CHANGE_ALL);
// These names do not clash with Windows macros, so they can be compared directly, without a copy
// taken before the include.
static_assert(plat::spool::kErrorInvalidLevel == ERROR_INVALID_LEVEL);
static_assert(plat::spool::kErrorRpcServerUnavailable == RPC_S_SERVER_UNAVAILABLE);
static_assert(plat::kErrorInvalidPrinterName == ERROR_INVALID_PRINTER_NAME);
// Wide() relies on this: it reinterprets UTF-16 texts in place, which needs units of equal size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The system fills the caller's buffer in its own layout and the caller reads it as Ours. Equal
// size keeps the step from record to record right, and the offsets catch what size alone would
// miss, such as two swapped pointers. The last assertion has no semicolon because the place of use
// supplies it.
#define PELORIN_SAME_RECORD(Ours, Theirs)                                                      \
  static_assert(sizeof(Ours) == sizeof(Theirs));                                               \
  static_assert(offsetof(Ours, pServerName) == offsetof(Theirs, pServerName));                 \
  static_assert(offsetof(Ours, pPrinterName) == offsetof(Theirs, pPrinterName));               \
  static_assert(offsetof(Ours, pShareName) == offsetof(Theirs, pShareName));                   \
  static_assert(offsetof(Ours, pPortName) == offsetof(Theirs, pPortName));                     \
  static_assert(offsetof(Ours, pDriverName) == offsetof(Theirs, pDriverName));                 \
  static_assert(offsetof(Ours, pComment) == offsetof(Theirs, pComment));                       \
  static_assert(offsetof(Ours, pLocation) == offsetof(Theirs, pLocation));                     \
  static_assert(offsetof(Ours, pDevMode) == offsetof(Theirs, pDevMode));                       \
  static_assert(offsetof(Ours, pSepFile) == offsetof(Theirs, pSepFile));                       \
  static_assert(offsetof(Ours, pPrintProcessor) == offsetof(Theirs, pPrintProcessor));         \
  static_assert(offsetof(Ours, pDatatype) == offsetof(Theirs, pDatatype));                     \
  static_assert(offsetof(Ours, pParameters) == offsetof(Theirs, pParameters));                 \
  static_assert(offsetof(Ours, pSecurityDescriptor) == offsetof(Theirs, pSecurityDescriptor)); \
  static_assert(offsetof(Ours, Attributes) == offsetof(Theirs, Attributes));                   \
  static_assert(offsetof(Ours, Priority) == offsetof(Theirs, Priority));                       \
  static_assert(offsetof(Ours, DefaultPriority) == offsetof(Theirs, DefaultPriority));         \
  static_assert(offsetof(Ours, StartTime) == offsetof(Theirs, StartTime));                     \
  static_assert(offsetof(Ours, UntilTime) == offsetof(Theirs, UntilTime));                     \
  static_assert(offsetof(Ours, Status) == offsetof(Theirs, Status));                           \
  static_assert(offsetof(Ours, cJobs) == offsetof(Theirs, cJobs));                             \
  static_assert(offsetof(Ours, AveragePPM) == offsetof(Theirs, AveragePPM))

// Both forms are checked, since the W and A calls each fill their own record type.
PELORIN_SAME_RECORD(plat::spool::PrinterInfo2W, PRINTER_INFO_2W);
PELORIN_SAME_RECORD(plat::spool::PrinterInfo2A, PRINTER_INFO_2A);

namespace plat::spool {
namespace {

// A PrinterHandle here is the system's HANDLE under another pointer type, so it must never be
// dereferenced.
HANDLE ToSystem(PrinterHandle printer) {
  return reinterpret_cast<HANDLE>(printer);
}

// Drops const because the winspool calls declare their name parameters without it. A null text
// stays null through both casts, which the enumeration needs to mean this machine.
wchar_t* Wide(const char16_t* text) {
  return reinterpret_cast<wchar_t*>(const_cast<char16_t*>(text));
}

// The test seam: a call that would have succeeded reports the buffer short,
// with the size it used as the size needed.
bool ForcedShort(bool ok, void* buffer, uint32_t size, uint32_t* returned) {
  // The seam is asked last, so a sizing call or a genuine failure does not use up a forced one.
  if (!ok || buffer == nullptr || size == 0 || !seams::TakeForcedInsufficientBuffer()) return ok;
  *returned = 0;
  ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return false;
}

}  // namespace

// Flags, name and level go to the system as they are, and it does the checking.
bool EnumPrintersWide(uint32_t flags, const char16_t* name, uint32_t level, void* buffer,
                      uint32_t size, uint32_t* needed, uint32_t* returned) {
  DWORD got = 0, count = 0;
  bool ok = ::EnumPrintersW(flags, Wide(name), level, static_cast<LPBYTE>(buffer), size, &got,
                            &count) != 0;
  // Copied on failure too, because a short buffer is reported through the size needed.
  if (needed) *needed = got;
  if (returned) *returned = count;
  return ForcedShort(ok, buffer, size, returned);
}

// Same path as the wide form through the A call, so the name and the returned texts are in the
// ANSI code page.
bool EnumPrintersAnsi(uint32_t flags, const char* name, uint32_t level, void* buffer, uint32_t size,
                      uint32_t* needed, uint32_t* returned) {
  DWORD got = 0, count = 0;
  bool ok = ::EnumPrintersA(flags, const_cast<char*>(name), level, static_cast<LPBYTE>(buffer),
                            size, &got, &count) != 0;
  if (needed) *needed = got;
  if (returned) *returned = count;
  return ForcedShort(ok, buffer, size, returned);
}

bool OpenPrinterWide(const char16_t* name, PrinterHandle* printer) {
  if (printer == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The system writes to a local, so the caller's handle becomes null on failure whatever the call
  // left here.
  HANDLE opened = nullptr;
  // The null last argument passes no PRINTER_DEFAULTS, which asks for default access.
  bool ok = ::OpenPrinterW(Wide(name), &opened, nullptr) != 0;
  *printer = ok ? reinterpret_cast<PrinterHandle>(opened) : nullptr;
  return ok;
}

bool OpenPrinterAnsi(const char* name, PrinterHandle* printer) {
  if (printer == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HANDLE opened = nullptr;
  bool ok = ::OpenPrinterA(const_cast<char*>(name), &opened, nullptr) != 0;
  *printer = ok ? reinterpret_cast<PrinterHandle>(opened) : nullptr;
  return ok;
}

bool ClosePrinter(PrinterHandle printer) {
  // The leading :: is needed: without it the name would find this function, which does not take a
  // HANDLE.
  return ::ClosePrinter(ToSystem(printer)) != 0;
}

// Follows the sized-call protocol through the system; unlike the enumerations, it does not consult
// the test seam.
bool GetPrinterAnsi(PrinterHandle printer, uint32_t level, void* buffer, uint32_t size,
                    uint32_t* needed) {
  DWORD got = 0;
  bool ok = ::GetPrinterA(ToSystem(printer), level, static_cast<LPBYTE>(buffer), size, &got) != 0;
  if (needed) *needed = got;
  return ok;
}

ChangeNotification FirstChangeNotification(PrinterHandle printer, uint32_t filter) {
  // The 0 and the null ask for no field-level details, so the filter alone decides what signals.
  return win::FromSystem<ChangeNotification>(
      ::FindFirstPrinterChangeNotification(ToSystem(printer), filter, 0, nullptr));
}

bool NextChangeNotification(ChangeNotification notification, uint32_t* changeBits) {
  // Starts at 0 so that a failed call does not hand an undefined value to the caller.
  DWORD change = 0;
  bool ok = ::FindNextPrinterChangeNotification(win::ToSystem(notification), &change, nullptr,
                                                nullptr) != 0;
  if (changeBits) *changeBits = change;
  return ok;
}

bool CloseChangeNotification(ChangeNotification notification) {
  // The system pairs this call with FindFirstPrinterChangeNotification; CloseHandle is not its
  // substitute.
  return ::FindClosePrinterChangeNotification(win::ToSystem(notification)) != 0;
}

uint32_t GetProfileStringWide(const char16_t* section, const char16_t* key,
                              const char16_t* defaultText, char16_t* out, uint32_t capacity) {
  // The lookup, the default text and the cut to capacity are all the system's work.
  return ::GetProfileStringW(Wide(section), Wide(key), Wide(defaultText),
                             reinterpret_cast<wchar_t*>(out), capacity);
}

// The false tells a test that no override took effect.
bool SetSpoolerOverrideForTesting(const char*) {
  return false;
}
uint64_t PrinterFileReadsForTesting() {
  return 0;
}

bool SetCupsLeaseForTesting(int) {
  return false;
}

bool SetCupsRequestTimeoutForTesting(int) {
  return false;
}

namespace seams {
// ResetSpoolerSeamsForTesting calls this without a platform check, so an empty definition must
// exist for the program to link.
void ResetPlatformSeamsForTesting() {}
}  // namespace seams

}  // namespace plat::spool

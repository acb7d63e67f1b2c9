/*
 * Serves the printer calls through a table of backend functions. Enumeration, opening and the
 * default entry look up the current spooler at each call, while an open printer carries its kind,
 * so re-reading and watching it go to the backend it was opened with. Enumeration lists into a
 * per-thread record, drops names the caller's character type cannot list, and packs the rest into
 * the caller's buffer. When that buffer is short the list is kept, so the filling call has to
 * follow soon, on the same thread, to see the same printers.
 */
#include "platform/spooler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/internal/change_notice_posix.h"
#include "platform/internal/spool_backend_posix.h"
#include "platform/internal/spool_printer_posix.h"
#include "platform/internal/spool_records_posix.h"
#include "platform/internal/spooler_seams.h"
#include "platform/utf.h"

namespace plat::spool {
namespace {

using posix::BackendOf;
using posix::PrinterEntry;
using posix::SpoolerKind;

// How long the list of a call that found the buffer short is kept for the
// call that follows with a buffer of the size it gave.
constexpr uint64_t kKeptListMs = 1000;

// Per thread, so the sizing call and the filling call of one caller see the
// same list, as they would on a spooler that did not change in between, and the
// spooler is asked once. A backend that lists into the entries' room has them
// kept between calls, so a thread that lists the same printers again reuses it.
struct ThreadList {
  std::vector<PrinterEntry> printers;
  // The spooler and directory the list was read from; a change of either rules out reuse.
  SpoolerKind kind = SpoolerKind::kNone;
  std::string dir;
  // Tick at which KeepList ran, meaningful only while kept is true.
  uint64_t at = 0;
  bool kept = false;  // kept for the filling call that follows
};
thread_local ThreadList threadList;

// Gives the thread's list, either the kept one or a fresh one. Reuse also needs an age under 1000
// ms: a list kept at tick 5000 still serves at 5999 but not at 6000. The result refers to the
// thread's own vector, so the next listing on this thread overwrites it.
std::vector<PrinterEntry>& ListPrinters(bool filling) {
  std::string dir;
  SpoolerKind kind = posix::CurrentSpooler(&dir);
  bool reuse = filling && threadList.kept && threadList.kind == kind && threadList.dir == dir &&
               GetTickCount() - threadList.at < kKeptListMs;
  // Cleared on reuse as well, so one sizing call serves one filling call, unless that call falls
  // short too and keeps the list again.
  threadList.kept = false;
  if (reuse) return threadList.printers;
  threadList.kind = kind;
  threadList.dir = std::move(dir);
  BackendOf(kind).list(threadList.dir, &threadList.printers);
  return threadList.printers;
}

void KeepList() {
  threadList.at = GetTickCount();
  threadList.kept = true;
}

// Entries that the backend lists into stay for the thread's next call; any
// other list is freed unless kept for the filling call.
void ReleaseUnlessReused() {
  if (threadList.kept || BackendOf(threadList.kind).listsIntoRoom) return;
  // Swapping with an empty vector gives up the capacity, which clear() would hold on to.
  std::vector<PrinterEntry>().swap(threadList.printers);
}

template <typename Info, typename Char>
bool Enumerate(uint32_t flags, uint32_t level, void* buffer, uint32_t size, uint32_t* needed,
               uint32_t* returned) {
  if (needed == nullptr || returned == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  *returned = 0;
  // The count is already 0 here, so every failure from this point on reports no records.
  if (level != 2) {
    SetLastError(kErrorInvalidLevel);
    return false;
  }
  // Stands for "no printers" when the flags lack PRINTER_ENUM_LOCAL. Its address also tells the
  // code below that the thread's list was not touched.
  static const std::vector<PrinterEntry> kNone;
  const std::vector<PrinterEntry>* printers = &kNone;
  if (flags & PRINTER_ENUM_LOCAL) {
    // All of them local ones.
    std::vector<PrinterEntry>& listed = ListPrinters(buffer != nullptr && size > 0);
    // Erased before packing, so the size needed and the number returned cover the same entries.
    std::erase_if(listed, [](const PrinterEntry& p) { return !posix::ListableName<Char>(p.name); });
    printers = &listed;
  }
  // Only a call with a real buffer takes a forced failure; a sizing call leaves the count as it
  // is.
  bool forceShort = buffer != nullptr && size > 0 && seams::TakeForcedInsufficientBuffer();
  bool packed = posix::PackRecords<Info, Char>(*printers, buffer, size, needed, forceShort);
  if (packed) *returned = static_cast<uint32_t>(printers->size());
  if (printers != &kNone) {
    // KeepList has to run before ReleaseUnlessReused, which would otherwise free the list that the
    // filling call is to reuse.
    if (!packed && GetLastError() == kErrorInsufficientBuffer) KeepList();
    ReleaseUnlessReused();
  }
  return packed;
}

// Common path of both open calls, with the name already in UTF-8. The entry found here supplies
// only the path and the open check; the printer's state is read later by GetPrinterAnsi.
bool OpenByName(const std::string& name, PrinterHandle* printer) {
  if (printer == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  *printer = nullptr;
  std::string dir;
  SpoolerKind kind = posix::CurrentSpooler(&dir);
  PrinterEntry entry;
  if (!BackendOf(kind).find(dir, name, &entry)) return false;
  if (entry.openFails) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  posix::PrinterOwner opened = posix::NewPrinterObject(kind, dir, name, entry.path);
  if (opened == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
  *printer = opened.release();
  return true;
}

// Ignores the letter case of text, but lower must already be lower-case. Only A to Z are folded. A
// shorter text stops the loop at its own terminator, since 0 differs from the letter expected
// there, so nothing beyond it is read.
bool EqualsAscii(const char16_t* text, const char* lower) {
  if (text == nullptr) return false;
  for (; *lower != 0; ++text, ++lower) {
    char16_t c = *text >= u'A' && *text <= u'Z' ? *text - u'A' + u'a' : *text;
    if (c != static_cast<unsigned char>(*lower)) return false;
  }
  // Turns down longer texts, such as "devices" against "device".
  return *text == 0;
}

bool ReadDefaultEntry(std::string* entry) {
  std::string dir;
  return BackendOf(posix::CurrentSpooler(&dir)).defaultEntry(dir, entry);
}

}  // namespace

bool EnumPrintersWide(uint32_t flags, const char16_t*, uint32_t level, void* buffer, uint32_t size,
                      uint32_t* needed, uint32_t* returned) {
  return Enumerate<PrinterInfo2W, char16_t>(flags, level, buffer, size, needed, returned);
}

bool EnumPrintersAnsi(uint32_t flags, const char*, uint32_t level, void* buffer, uint32_t size,
                      uint32_t* needed, uint32_t* returned) {
  return Enumerate<PrinterInfo2A, char>(flags, level, buffer, size, needed, returned);
}

bool OpenPrinterWide(const char16_t* name, PrinterHandle* printer) {
  if (name == nullptr) {
    if (printer != nullptr) *printer = nullptr;
    SetLastError(kErrorInvalidPrinterName);
    return false;
  }
  return OpenByName(Utf16ToUtf8(name), printer);
}

bool OpenPrinterAnsi(const char* name, PrinterHandle* printer) {
  if (name == nullptr) {
    if (printer != nullptr) *printer = nullptr;
    SetLastError(kErrorInvalidPrinterName);
    return false;
  }
  return OpenByName(posix::AnsiToUtf8(name), printer);
}

bool ClosePrinter(PrinterHandle printer) {
  if (printer == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  // Takes back the ownership that OpenByName released; the owner's destructor ends the printer at
  // return.
  posix::PrinterOwner closed(printer);
  return true;
}

bool GetPrinterAnsi(PrinterHandle printer, uint32_t level, void* buffer, uint32_t size,
                    uint32_t* needed) {
  if (printer == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (needed == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (level != 2) {
    SetLastError(kErrorInvalidLevel);
    return false;
  }
  // A list of one, because PackRecords takes a list. It is read afresh and does not touch the list
  // kept for enumeration.
  std::vector<PrinterEntry> now(1);
  if (!BackendOf(printer->kind).reread(printer, &now[0])) return false;
  if (now[0].getPrinterFails) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  return posix::PackRecords<PrinterInfo2A, char>(now, buffer, size, needed, false);
}

ChangeNotification FirstChangeNotification(PrinterHandle printer, uint32_t filter) {
  if (printer == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return kInvalidHandle<ChangeNotification>;
  }
  return BackendOf(printer->kind).notify(printer, filter);
}

bool NextChangeNotification(ChangeNotification notification, uint32_t* changeBits) {
  return posix::RearmChangeNotice(notification, changeBits);
}

bool CloseChangeNotification(ChangeNotification notification) {
  return posix::CloseChangeNotice(notification);
}

uint32_t GetProfileStringWide(const char16_t* section, const char16_t* key,
                              const char16_t* defaultText, char16_t* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  std::u16string text = defaultText ? defaultText : u"";
  std::string entry;
  // The order of the tests keeps the spooler from being asked about other entries, and a failed
  // read leaves the default text in place.
  if (EqualsAscii(section, "windows") && EqualsAscii(key, "device") && ReadDefaultEntry(&entry)) {
    text = Utf8ToUtf16(entry);
  }
  // With a capacity of 4 and a text of 10 units, 3 are copied and the zero goes to out[3]. The
  // early return for capacity 0 keeps this subtraction from wrapping.
  size_t length = std::min<size_t>(text.size(), capacity - 1);
  std::memcpy(out, text.data(), length * sizeof(char16_t));
  out[length] = 0;
  return static_cast<uint32_t>(length);
}

}  // namespace plat::spool

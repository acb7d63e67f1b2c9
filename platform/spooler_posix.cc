#include "platform/spooler.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/internal/change_notice_posix.h"
#include "platform/internal/cups_client_posix.h"
#include "platform/internal/cups_watch_posix.h"
#include "platform/internal/spool_cache_posix.h"
#include "platform/internal/spool_dir_posix.h"
#include "platform/internal/spool_watch_posix.h"
#include "platform/internal/spooler_seams.h"
#include "platform/utf.h"

namespace plat::spool {

// Allocated with its texts after it (the UTF-8 name, then the file name it was
// opened from unless that is the name's own, each ended by a zero), as
// thousands of printers may be open.
struct PrinterObject {
  // The spool directory's: the directory, one text for all printers opened in it.
  const std::string* dir;
  uint32_t fileNameAt;  // 0: the file name is the name's own
  posix::SpoolerKind kind;
  // Last found in another file of printers/ than the one it was opened from.
  bool moved;

  const char* Texts() const { return reinterpret_cast<const char*>(this + 1); }
  std::string Name() const { return Texts(); }
  std::string OpenedFileName() const {
    return fileNameAt != 0 ? Texts() + fileNameAt : posix::PrinterFileName(Texts());
  }
};

namespace {

using posix::PrinterEntry;
using posix::SpoolerKind;

// Never freed: a process uses a handful of spool directories in its life.
const std::string* KeptDir(const std::string& dir) {
  static std::mutex lock;
  static std::set<std::string>& dirs = *new std::set<std::string>;
  std::lock_guard<std::mutex> hold(lock);
  return &*dirs.insert(dir).first;
}

char* CopyText(const std::string& text, char* to) {
  text.copy(to, text.size());
  to[text.size()] = '\0';
  return to + text.size() + 1;
}

PrinterObject* NewPrinterObject(SpoolerKind kind, const std::string& dir, const std::string& name,
                                const std::string& fileName) {
  bool own = fileName == posix::PrinterFileName(name);
  size_t texts = name.size() + 1 + (own ? 0 : fileName.size() + 1);
  void* block = ::operator new(sizeof(PrinterObject) + texts, std::nothrow);
  if (block == nullptr) return nullptr;
  auto* printer = new (block)
      PrinterObject{KeptDir(dir), own ? 0 : static_cast<uint32_t>(name.size() + 1), kind, false};
  char* next = CopyText(name, reinterpret_cast<char*>(printer + 1));
  if (!own) CopyText(fileName, next);
  return printer;
}

// The files of the printers that moved: rare, so kept aside rather than in
// every open printer.
struct MovedPrinters {
  std::mutex lock;
  std::unordered_map<const PrinterObject*, std::string> files;
};
MovedPrinters& moved = *new MovedPrinters;

// The file in printers/ where the printer was last found.
std::string LastFileOf(const PrinterObject& printer) {
  if (printer.moved) {
    std::lock_guard<std::mutex> hold(moved.lock);
    auto found = moved.files.find(&printer);
    if (found != moved.files.end()) return found->second;
  }
  return printer.OpenedFileName();
}

// Without memory for it, the printer's next read looks for it again.
void Moved(PrinterObject* printer, std::string fileName) {
  std::lock_guard<std::mutex> hold(moved.lock);
  if (fileName == printer->OpenedFileName()) {
    moved.files.erase(printer);
    printer->moved = false;
    return;
  }
  try {
    moved.files[printer] = std::move(fileName);
    printer->moved = true;
  } catch (const std::bad_alloc&) {
    moved.files.erase(printer);
    printer->moved = false;
  }
}

void Forget(PrinterObject* printer) {
  if (!printer->moved) return;
  std::lock_guard<std::mutex> hold(moved.lock);
  moved.files.erase(printer);
}

std::string FileNameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

constexpr uint32_t kErrorNotSupported = 50;

template <typename Char>
std::basic_string<Char> SpoolerText(const std::string& utf8);
template <>
std::u16string SpoolerText<char16_t>(const std::string& utf8) {
  return Utf8ToUtf16(utf8);
}
template <>
std::string SpoolerText<char>(const std::string& utf8) {
  return posix::Utf8ToAnsi(utf8);
}

// The name an open by this family's text of the name looks for: what
// OpenPrinterWide and OpenPrinterAnsi make of it.
std::string OpenedName(const std::u16string& text) {
  return Utf16ToUtf8(text);
}
std::string OpenedName(const std::string& text) {
  return posix::AnsiToUtf8(text);
}

// Whether the family can list the printer: by the name it lists, the printer must
// open again. A name that is not valid UTF-8, that holds a zero byte, or (for the
// ANSI family) that the locale's encoding cannot write would be listed as another
// name, which no open finds.
template <typename Char>
bool ListableName(const std::string& name) {
  if (name.find('\0') != std::string::npos) return false;
  if (posix::IsAscii(name) && (std::is_same_v<Char, char16_t> || posix::LocaleKeepsAscii())) {
    return true;  // goes both ways unchanged
  }
  return OpenedName(SpoolerText<Char>(name)) == name;
}

// A text of a record in the family's characters: an ASCII text as it is, any
// other converted.
template <typename Char>
struct FamilyText {
  const std::string* ascii = nullptr;
  std::basic_string<Char> converted;

  void From(const std::string& utf8, bool keepsAscii) {
    if (keepsAscii && posix::IsAscii(utf8)) {
      ascii = &utf8;
    } else {
      converted = SpoolerText<Char>(utf8);
    }
  }
  size_t Units() const { return ascii != nullptr ? ascii->size() : converted.size(); }
  Char* Put(unsigned char** at) const {
    auto* place = reinterpret_cast<Char*>(*at);
    size_t units = Units();
    if (ascii != nullptr) {
      for (size_t i = 0; i < units; ++i)
        place[i] = static_cast<Char>((*ascii)[i]);
    } else {
      std::memcpy(place, converted.data(), units * sizeof(Char));
    }
    place[units] = 0;
    *at += (units + 1) * sizeof(Char);
    return place;
  }
};

template <typename Char>
struct RecordTexts {
  FamilyText<Char> name, driver, port;
};

// Level-2 records as the system lays them out: the records, then one empty text
// that every unused text field points to, then each record's own texts.
template <typename Info, typename Char>
struct Packing {
  std::vector<const PrinterEntry*> printers;
  std::vector<RecordTexts<Char>> texts;
  size_t size = 0;

  void Measure(const std::vector<PrinterEntry>& from) {
    bool keepsAscii = std::is_same_v<Char, char16_t> || posix::LocaleKeepsAscii();
    size = from.size() * sizeof(Info) + sizeof(Char);
    printers.reserve(from.size());
    texts.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
      const PrinterEntry& printer = from[i];
      printers.push_back(&printer);
      RecordTexts<Char>& record = texts[i];
      record.name.From(printer.name, keepsAscii);
      record.driver.From(printer.driver, keepsAscii);
      record.port.From(printer.port, keepsAscii);
      size +=
          (record.name.Units() + record.driver.Units() + record.port.Units() + 3) * sizeof(Char);
    }
  }

  void Fill(unsigned char* buffer) const {
    unsigned char* at = buffer + printers.size() * sizeof(Info);
    Char* empty = reinterpret_cast<Char*>(at);
    *empty = 0;
    at += sizeof(Char);
    for (size_t i = 0; i < printers.size(); ++i) {
      Info info{};
      info.pPrinterName = texts[i].name.Put(&at);
      info.pDriverName = texts[i].driver.Put(&at);
      info.pPortName = texts[i].port.Put(&at);
      info.pShareName = info.pComment = info.pLocation = empty;
      info.pSepFile = info.pPrintProcessor = info.pDatatype = info.pParameters = empty;
      info.Attributes = printers[i]->attributes;
      info.Status = printers[i]->status;
      info.cJobs = printers[i]->jobs;
      std::memcpy(buffer + i * sizeof(Info), &info, sizeof info);
    }
  }
};

// The sized-call protocol shared by the enumeration and GetPrinter.
template <typename Info, typename Char>
bool PackRecords(const std::vector<PrinterEntry>& printers, void* buffer, uint32_t size,
                 uint32_t* needed, bool forceShort) {
  Packing<Info, Char> packing;
  packing.Measure(printers);
  if (printers.empty()) packing.size = 0;
  if (packing.size > std::numeric_limits<uint32_t>::max()) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
  *needed = static_cast<uint32_t>(packing.size);
  if (buffer == nullptr) size = 0;
  if (packing.size > size || forceShort) {
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  if (!printers.empty()) packing.Fill(static_cast<unsigned char*>(buffer));
  return true;
}

// The spooler's printers, all of them local ones: the spool directory's, or the
// CUPS queues (none while the scheduler cannot be reached).
std::vector<PrinterEntry> CurrentPrinters() {
  std::string dir;
  std::vector<PrinterEntry> printers;
  switch (posix::CurrentSpooler(&dir)) {
    case SpoolerKind::kDirectory:
      printers = posix::CachedPrinters(dir);
      break;
    case SpoolerKind::kCups:
      if (!cups::ListQueues(&printers)) printers.clear();
      break;
    case SpoolerKind::kNone:
      break;
  }
  return printers;
}

template <typename Info, typename Char>
bool Enumerate(uint32_t flags, uint32_t level, void* buffer, uint32_t size, uint32_t* needed,
               uint32_t* returned) {
  if (needed == nullptr || returned == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  *returned = 0;
  if (level != 2) {
    SetLastError(kErrorInvalidLevel);
    return false;
  }
  std::vector<PrinterEntry> printers;
  if (flags & PRINTER_ENUM_LOCAL) {
    printers = CurrentPrinters();
    std::erase_if(printers, [](const PrinterEntry& p) { return !ListableName<Char>(p.name); });
  }
  bool forceShort = buffer != nullptr && size > 0 && seams::TakeForcedInsufficientBuffer();
  if (!PackRecords<Info, Char>(printers, buffer, size, needed, forceShort)) return false;
  *returned = static_cast<uint32_t>(printers.size());
  return true;
}

// The printer of that name: its own file NAME.printer when that holds it (so a
// lookup need not read every printer of a large spooler), else the first file in
// spooler order that does. Printer names are unique, as in any spooler.
bool FindPrinter(const std::string& dir, const std::string& name, PrinterEntry* file) {
  bool plainFileName = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of(std::string("/\0", 2)) == std::string::npos;
  if (plainFileName && posix::CachedPrinterFile(dir, posix::PrinterFileName(name), file) &&
      file->name == name) {
    return true;
  }
  for (PrinterEntry& candidate : posix::CachedPrinters(dir)) {
    if (candidate.name != name) continue;
    *file = std::move(candidate);
    return true;
  }
  SetLastError(kErrorInvalidPrinterName);
  return false;
}

// The CUPS queue of that name, with the error of a queue that is not there or a
// scheduler that cannot be reached.
bool ReadCupsQueue(const std::string& name, PrinterEntry* queue) {
  switch (cups::ReadQueue(name, queue)) {
    case cups::Lookup::kFound:
      return true;
    case cups::Lookup::kMissing:
      SetLastError(kErrorInvalidPrinterName);
      return false;
    case cups::Lookup::kUnreachable:
      break;
  }
  SetLastError(kErrorRpcServerUnavailable);
  return false;
}

bool FindAnyPrinter(SpoolerKind kind, const std::string& dir, const std::string& name,
                    PrinterEntry* entry) {
  if (kind == SpoolerKind::kDirectory) return FindPrinter(dir, name, entry);
  if (kind == SpoolerKind::kCups) return ReadCupsQueue(name, entry);
  SetLastError(kErrorInvalidPrinterName);
  return false;
}

bool OpenByName(const std::string& name, PrinterHandle* printer) {
  if (printer == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  *printer = nullptr;
  std::string dir;
  SpoolerKind kind = posix::CurrentSpooler(&dir);
  PrinterEntry entry;
  if (!FindAnyPrinter(kind, dir, name, &entry)) return false;
  if (entry.openFails) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  *printer = NewPrinterObject(kind, dir, name, FileNameOf(entry.path));
  if (*printer == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
  return true;
}

// The printer as it is now. In the spool directory: where it was last found, else
// wherever a file with its name is now.
bool RereadPrinter(PrinterObject* printer, PrinterEntry* file) {
  std::string name = printer->Name();
  if (printer->kind == SpoolerKind::kCups) return ReadCupsQueue(name, file);
  const std::string& dir = *printer->dir;
  std::string last = LastFileOf(*printer);
  if (posix::CachedPrinterFile(dir, last, file) && file->name == name) return true;
  if (!FindPrinter(dir, name, file)) return false;
  std::string now = FileNameOf(file->path);
  if (now != last) Moved(printer, std::move(now));
  return true;
}

bool ReadDefaultEntry(std::string* entry) {
  std::string dir;
  switch (posix::CurrentSpooler(&dir)) {
    case SpoolerKind::kDirectory:
      return posix::ReadDefaultEntry(dir, entry);
    case SpoolerKind::kCups:
      return cups::DefaultEntry(entry);
    case SpoolerKind::kNone:
      break;
  }
  return false;
}

bool EqualsAscii(const char16_t* text, const char* lower) {
  if (text == nullptr) return false;
  for (; *lower != 0; ++text, ++lower) {
    char16_t c = *text >= u'A' && *text <= u'Z' ? *text - u'A' + u'a' : *text;
    if (c != static_cast<unsigned char>(*lower)) return false;
  }
  return *text == 0;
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
  Forget(printer);
  printer->~PrinterObject();
  ::operator delete(printer);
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
  std::vector<PrinterEntry> file(1);
  if (!RereadPrinter(printer, &file[0])) return false;
  if (file[0].getPrinterFails) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  return PackRecords<PrinterInfo2A, char>(file, buffer, size, needed, false);
}

ChangeNotification FirstChangeNotification(PrinterHandle printer, uint32_t filter) {
  if (printer == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return kInvalidHandle<ChangeNotification>;
  }
  if (printer->kind == SpoolerKind::kCups)
    return cups::NewQueueNotification(printer->Name(), filter);
  PrinterEntry file;
  if (!RereadPrinter(printer, &file)) return kInvalidHandle<ChangeNotification>;
  if (file.notifyFails) {
    SetLastError(kErrorNotSupported);
    return kInvalidHandle<ChangeNotification>;
  }
  return posix::NewSpoolNotification(*printer->dir, printer->Name(), filter);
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
  if (EqualsAscii(section, "windows") && EqualsAscii(key, "device") && ReadDefaultEntry(&entry)) {
    text = Utf8ToUtf16(entry);
  }
  size_t length = std::min<size_t>(text.size(), capacity - 1);
  std::memcpy(out, text.data(), length * sizeof(char16_t));
  out[length] = 0;
  return static_cast<uint32_t>(length);
}

}  // namespace plat::spool

/*
 * Turns printer entries into level-2 records in a caller's buffer, for either text family.
 * PackRecords first has Packing measure everything, converting the texts that need it, and fills
 * the buffer only once the size is known to fit. Measure and Fill must count the same texts and
 * terminators, since Fill makes no bounds checks of its own. ListableName tests beforehand whether
 * a name survives conversion to the family and back.
 */
#include "platform/internal/spool_records_posix.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/internal/spool_dir_posix.h"
#include "platform/spooler.h"
#include "platform/utf.h"

namespace plat::spool::posix {
namespace {

template <typename Char>
std::basic_string<Char> SpoolerText(const std::string& utf8);
template <>
std::u16string SpoolerText<char16_t>(const std::string& utf8) {
  return Utf8ToUtf16(utf8);
}
template <>
std::string SpoolerText<char>(const std::string& utf8) {
  return Utf8ToAnsi(utf8);
}

// The name an open by this family's text of the name looks for: what
// OpenPrinterWide and OpenPrinterAnsi make of it.
std::string OpenedName(const std::u16string& text) {
  return Utf16ToUtf8(text);
}
std::string OpenedName(const std::string& text) {
  return AnsiToUtf8(text);
}

// A text of a record in the family's characters: an ASCII text as it is, any
// other converted.
template <typename Char>
struct FamilyText {
  // Points into the measured printer entry, which must outlive this object; null means that
  // converted holds the text.
  const std::string* ascii = nullptr;
  std::basic_string<Char> converted;

  void From(const std::string& utf8, bool keepsAscii) {
    if (keepsAscii && IsAscii(utf8)) {
      ascii = &utf8;
    } else {
      converted = SpoolerText<Char>(utf8);
    }
  }
  size_t Units() const { return ascii != nullptr ? ascii->size() : converted.size(); }
  // Writes the text and its terminator at *at, moves *at past both, and returns the start for the
  // record's field.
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
    // ASCII always widens to UTF-16 unit by unit; for the ANSI family it depends on the locale,
    // asked once for the whole batch.
    bool keepsAscii = std::is_same_v<Char, char16_t> || LocaleKeepsAscii();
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
      // The 3 is for the terminators. "Lab", "PS" and "LPT1" take 3 + 2 + 4 + 3 = 12 units, so 24
      // bytes in UTF-16, besides the record and the shared empty text.
      size +=
          (record.name.Units() + record.driver.Units() + record.port.Units() + 3) * sizeof(Char);
    }
  }

  void Fill(unsigned char* buffer) const {
    // Texts start behind the last record, so the records form a plain array at the front of the
    // buffer.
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

}  // namespace

template <typename Char>
bool ListableName(const std::string& name) {
  // The listed text ends at its first zero, so the rest of such a name would be lost.
  if (name.find('\0') != std::string::npos) return false;
  if (IsAscii(name) && (std::is_same_v<Char, char16_t> || LocaleKeepsAscii())) {
    return true;  // goes both ways unchanged
  }
  // A character the locale lacks becomes '?', which reads back as a different name, so the
  // comparison fails.
  return OpenedName(SpoolerText<Char>(name)) == name;
}

template <typename Info, typename Char>
bool PackRecords(const std::vector<PrinterEntry>& printers, void* buffer, uint32_t size,
                 uint32_t* needed, bool forceShort) {
  Packing<Info, Char> packing;
  packing.Measure(printers);
  // Measure counts the shared empty text even without printers; an empty list must need 0 bytes,
  // and then succeeds with a null buffer too unless forceShort is set.
  if (printers.empty()) packing.size = 0;
  // A size beyond 32 bits cannot be reported, so this fails before *needed is written.
  if (packing.size > std::numeric_limits<uint32_t>::max()) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
  *needed = static_cast<uint32_t>(packing.size);
  // A null buffer counts as having no room, whatever size says. *needed is already set, so a
  // caller can ask for the size first and call again.
  if (buffer == nullptr) size = 0;
  if (packing.size > size || forceShort) {
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  if (!printers.empty()) packing.Fill(static_cast<unsigned char*>(buffer));
  return true;
}

// The template bodies are visible only in this file, so the versions other files link to are
// instantiated here.
template bool ListableName<char16_t>(const std::string& name);
template bool ListableName<char>(const std::string& name);
template bool PackRecords<PrinterInfo2W, char16_t>(const std::vector<PrinterEntry>&, void*,
                                                   uint32_t, uint32_t*, bool);
template bool PackRecords<PrinterInfo2A, char>(const std::vector<PrinterEntry>&, void*, uint32_t,
                                               uint32_t*, bool);

}  // namespace plat::spool::posix

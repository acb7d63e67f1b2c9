#include "client/printers/inventory.h"

#include <cstring>

#include "client/base/allocation.h"
#include "client/base/settings.h"
#include "client/base/ansi_conversion.h"
#include "client/base/text_conversion.h"
#include "platform/handle.h"
#include "platform/spooler.h"
#include "platform/system_info.h"

namespace pelorin {
namespace {

constexpr uint32_t kEnumFlags =
    plat::spool::PRINTER_ENUM_LOCAL | plat::spool::PRINTER_ENUM_CONNECTIONS;
constexpr uint32_t kLevel = 2;
constexpr uint32_t kSizeMargin = 512;
constexpr int kMaxSizedCalls = 4;
constexpr uint32_t kProfileUnits = 1024;

// Never destroyed: the poll thread may still take the lock while the program ends.
InventoryState& inventory = *new InventoryState;

bool Enumerate(void* buffer, uint32_t size, uint32_t* needed, uint32_t* returned) {
  if (IsNtPlatform()) {
    return plat::spool::EnumPrintersWide(kEnumFlags, nullptr, kLevel, buffer, size, needed,
                                         returned);
  }
  return plat::spool::EnumPrintersAnsi(kEnumFlags, nullptr, kLevel, buffer, size, needed, returned);
}

// A missing text stays missing; a text that cannot be copied fails the whole.
bool TakeText(Utf16Text text, const void* source, Utf16Text* out) {
  if (source != nullptr && !text) return false;
  *out = std::move(text);
  return true;
}

bool ConvertRecords(const unsigned char* buffer, uint32_t count, SpoolerPrinters* out) {
  std::unique_ptr<SpoolerPrinter[]> printers(NewArray<SpoolerPrinter>(count));
  if (!printers) return false;
  bool wide = IsNtPlatform();
  for (uint32_t i = 0; i < count; ++i) {
    SpoolerPrinter& printer = printers[i];
    bool ok;
    if (wide) {
      const auto& info = reinterpret_cast<const plat::spool::PrinterInfo2W*>(buffer)[i];
      ok = TakeText(CopyText(info.pPrinterName), info.pPrinterName, &printer.printerName) &&
           TakeText(CopyText(info.pDriverName), info.pDriverName, &printer.driverName) &&
           TakeText(CopyText(info.pPortName), info.pPortName, &printer.portName);
      printer.attributes = info.Attributes;
    } else {
      const auto& info = reinterpret_cast<const plat::spool::PrinterInfo2A*>(buffer)[i];
      ok = TakeText(AnsiToWide(info.pPrinterName), info.pPrinterName, &printer.printerName) &&
           TakeText(AnsiToWide(info.pDriverName), info.pDriverName, &printer.driverName) &&
           TakeText(AnsiToWide(info.pPortName), info.pPortName, &printer.portName);
      printer.attributes = info.Attributes;
    }
    if (!ok) return false;
  }
  out->count = count;
  out->printers = std::move(printers);
  return true;
}

// Default detection: open with a name, open without one, or closed.
struct DefaultDetection {
  bool open = true;
  char16_t name[kProfileUnits] = {};
};

void StartDefaultDetection(DefaultDetection* detection) {
  if (!IsNtPlatform()) return;
  char16_t entry[kProfileUnits] = {};
  uint32_t units =
      plat::spool::GetProfileStringWide(u"windows", u"device", u",,,", entry, kProfileUnits);
  if (units == 0) return;  // nothing read: open, with no name
  if (units >= kProfileUnits) units = kProfileUnits - 1;
  uint32_t length = 0;
  while (length < units && entry[length] != u'\0' && entry[length] != u',')
    ++length;
  std::memcpy(detection->name, entry, length * sizeof(char16_t));
  detection->name[length] = u'\0';
  // An entry that names no printer (",,," above all) marks none.
  detection->open = length > 0;
}

bool IsDefault(const DefaultDetection& detection, const SpoolerPrinter& printer) {
  if (!detection.open) return false;
  if ((printer.attributes & plat::spool::PRINTER_ATTRIBUTE_DEFAULT) != 0) return true;
  return detection.name[0] != u'\0' && Utf16Equal(detection.name, printer.printerName.get());
}

}  // namespace

InventoryState& Inventory() {
  return inventory;
}

void ResetInventoryStateForTesting() {
  inventory.platform.store(0);
}

bool IsNtPlatform() {
  int known = inventory.platform.load();
  if (known == 0) {
    known = plat::PlatformId() == plat::kPlatformWin32Nt ? 1 : 2;
    inventory.platform.store(known);
  }
  return known == 1;
}

uint32_t EnumerateInto(EnumBuffer* buffer, uint32_t* returned) {
  *buffer = EnumBuffer{};
  *returned = 0;
  uint32_t needed = 0;
  // Only the size counts here; this call runs outside the lock.
  Enumerate(nullptr, 0, &needed, returned);
  for (int call = 1;; ++call) {
    uint32_t size = needed + kSizeMargin;
    if (buffer->size < size) {
      buffer->bytes.reset(NewArray<unsigned char>(size));
      buffer->size = buffer->bytes ? size : 0;
      if (!buffer->bytes) return plat::kErrorNotEnoughMemory;
    }
    bool ok;
    uint32_t error = 0;
    {
      plat::LockGuard hold(inventory.lock);
      ok = Enumerate(buffer->bytes.get(), buffer->size, &needed, returned);
      if (!ok) error = plat::GetLastError();
    }
    if (ok) return 0;
    *returned = 0;
    if (error != plat::kErrorInsufficientBuffer || call == kMaxSizedCalls) {
      return error != 0 ? error : plat::kErrorInsufficientBuffer;
    }
  }
}

uint32_t EnumerateSpoolerPrinters(SpoolerPrinters* out) {
  *out = SpoolerPrinters{};
  EnumBuffer buffer;
  uint32_t returned = 0;
  uint32_t error = EnumerateInto(&buffer, &returned);
  if (error != 0 || returned == 0) return error;
  return ConvertRecords(buffer.bytes.get(), returned, out) ? 0 : plat::kErrorNotEnoughMemory;
}

OwnedPrinterList BuildPrinterList() {
  EnumBuffer buffer;
  uint32_t returned = 0;
  if (EnumerateInto(&buffer, &returned) != 0) return nullptr;
  return BuildPrinterListFrom(buffer.bytes.get(), returned);
}

OwnedPrinterList BuildPrinterListFrom(const unsigned char* records, uint32_t count) {
  SpoolerPrinters spooler;
  if (count > 0 && !ConvertRecords(records, count, &spooler)) return nullptr;
  OwnedPrinterList built(NewObject<PrinterList>());
  if (!built || spooler.count == 0) return built;
  built->records.reset(NewArray<PrinterRecord>(spooler.count));
  if (!built->records) return built;

  DefaultDetection detection;
  StartDefaultDetection(&detection);
  for (uint32_t i = 0; i < spooler.count; ++i) {
    const SpoolerPrinter& printer = spooler.printers[i];
    PortAddress address;
    bool found;
    {
      plat::LockGuard hold(inventory.lock);
      found = LookupPortAddress(printer.printerName.get(), printer.portName.get(), &address);
    }
    if (!found) continue;
    PrinterRecord& record = built->records[built->count];
    record.printerName = CopyText(printer.printerName.get());
    record.driverName = CopyText(printer.driverName.get());
    record.portName = CopyText(address.text);
    if (!record.printerName || !record.portName || (printer.driverName && !record.driverName)) {
      record = PrinterRecord{};
      continue;
    }
    record.portNumber = address.number;
    record.portType = address.type;
    record.isShared = (printer.attributes & plat::spool::PRINTER_ATTRIBUTE_SHARED) != 0;
    if (IsDefault(detection, printer)) {
      record.isDefault = 1;
      detection.open = false;
    }
    ++built->count;
  }
  return built;
}

}  // namespace pelorin

// The printer inventory: the printers the spooler lists, with the address and
// port number the port information component gives for each; the platform
// family.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "client/base/printer_records.h"
#include "platform/thread.h"

namespace pelorin {

// One enumerated printer, alive for one BuildPrinterList.
struct SpoolerPrinter {
  Utf16Text printerName;
  Utf16Text driverName;
  Utf16Text portName;  // the spooler's port name
  uint32_t attributes = 0;
};

struct SpoolerPrinters {
  uint32_t count = 0;
  std::unique_ptr<SpoolerPrinter[]> printers;
};

// The result of a port lookup.
struct PortAddress {
  char16_t text[256];  // 255 units and the terminating zero
  int32_t number;
  uint32_t type;  // kPortTypeNetwork or kPortTypeDirect
};

// Process-wide state of the inventory.
struct InventoryState {
  std::atomic<int> platform{0};  // 0 not asked yet, 1 NT family, 2 the 9x family
  plat::Lock lock;
};

InventoryState& Inventory();
// Tests: forgets the platform answer.
void ResetInventoryStateForTesting();

// The NT family; asked once, then the stored answer.
bool IsNtPlatform();

// The spooler's records as one enumeration gave them.
struct EnumBuffer {
  std::unique_ptr<unsigned char[]> bytes;
  uint32_t size = 0;
};

// 0 and the spooler's level-2 records in *buffer (of the caller's text family:
// wide on the NT family), their count in *returned; or the spooler's error code
// as EnumerateSpoolerPrinters gives it.
uint32_t EnumerateInto(EnumBuffer* buffer, uint32_t* returned);

// 0 and the printers, or the spooler's error code (ERROR_INSUFFICIENT_BUFFER
// after the fourth sized call, ERROR_NOT_ENOUGH_MEMORY, ...).
uint32_t EnumerateSpoolerPrinters(SpoolerPrinters* out);

using OwnedPrinterList = std::unique_ptr<PrinterList>;

// A new list of the printers the spooler lists now; null, or empty, on failure.
OwnedPrinterList BuildPrinterList();
// The same from records that EnumerateInto gave.
OwnedPrinterList BuildPrinterListFrom(const unsigned char* records, uint32_t count);

// Classifies the port through the port information component. False when the
// printer is to be left out.
bool LookupPortAddress(const char16_t* printerName, const char16_t* portName, PortAddress* address);

}  // namespace pelorin

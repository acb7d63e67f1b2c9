// The records in which printers and their queue states travel between the
// inventory, the watcher and the senders.
#pragma once

#include <cstdint>

#include "client/base/text_conversion.h"

namespace pelorin {

// Port types of a PrinterRecord.
constexpr uint32_t kPortTypeNetwork = 0;
constexpr uint32_t kPortTypeDirect = 1;

// One reported printer.
struct PrinterRecord {
  Utf16Text printerName;
  Utf16Text driverName;
  Utf16Text portName;  // the component's port text, at most 255 units
  int32_t portNumber = 0;
  uint32_t portType = kPortTypeNetwork;
  uint32_t isDefault = 0;
  uint32_t isShared = 0;
};

// The printers in spooler order; count is the number of filled records.
struct PrinterList {
  uint32_t count = 0;
  std::unique_ptr<PrinterRecord[]> records;
};

// Queue states, as QUEUE carries them.
constexpr int32_t kQueueIdle = 0;
constexpr int32_t kQueuePaused = 1;
constexpr int32_t kQueuePrinting = 2;

// One printer's queue report. The texts are borrowed: from a PrinterRecord
// during a pass, or from a watch entry for announced and pending changes.
struct QueueRecord {
  const char16_t* printerName = nullptr;
  const char16_t* driverName = nullptr;
  const char16_t* portName = nullptr;
  int32_t state = kQueueIdle;
};

}  // namespace pelorin

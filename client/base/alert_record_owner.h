// The owner of an alert record (modules/alert_ui_interface.h). Only the protocol
// layer that builds a record knows how its texts and its block are released; the
// layers that merely keep a record, as the queue of alerts waiting for their icon
// does, hold it through this owner, which carries that release with it.
#pragma once

#include <memory>

struct AlertRecord;

namespace pelorin {

struct AlertRecordRelease {
  void (*release)(AlertRecord* record) = nullptr;
  void operator()(AlertRecord* record) const { release(record); }
};

using OwnedAlertRecord = std::unique_ptr<AlertRecord, AlertRecordRelease>;

}  // namespace pelorin

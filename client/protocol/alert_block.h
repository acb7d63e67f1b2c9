// The alert records built from the key lines of an ALERT block.
#pragma once

#include "client/base/alert_record_owner.h"
#include "modules/alert_ui_interface.h"

namespace pelorin {

// A zero-filled record; null without memory. Its owner releases the record's
// texts, its BlockBuffer and the record; never the icon bytes.
OwnedAlertRecord NewAlertRecord();
// Fills the record from the key lines of its BlockBuffer.
void ParseAlertBlock(AlertRecord* record);

// The record's texts are the client's char16_t texts seen through the module's type.
inline const char16_t* AsClientText(const pl_char16* text) {
  return reinterpret_cast<const char16_t*>(text);
}

}  // namespace pelorin

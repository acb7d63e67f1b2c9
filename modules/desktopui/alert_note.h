// An alert record as a notification: copied out during plShow, since the record
// is gone once the call returns.
#pragma once

#include "modules/alert_ui_interface.h"
#include "modules/desktopui/notify.h"

namespace desktopui {

// Summary: the caption, else the printer name. Body: the short and the long
// description, a line each. Urgency: critical for errors, low for notices,
// normal otherwise. Image: the driver icon. Actions: the alert's web links, each
// labelled with its text (or the link itself when it has none).
Notification AlertNotification(const AlertRecord& alert);

uint8_t UrgencyOf(int32_t severity);

}  // namespace desktopui

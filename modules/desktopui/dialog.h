// The start-up question as a plain dialog window (GTK), for notification servers
// that show no buttons, or when there is no server at all.
#pragma once

#include <cstdint>

#include "modules/desktopui/texts.h"

namespace desktopui {

// 1 for OK, 0 for Cancel, kNoAnswer when the window was closed, the time ran
// out, or no window could be shown (no display).
int AskInDialog(const TrayTexts& texts, uint32_t timeoutMs);

}  // namespace desktopui

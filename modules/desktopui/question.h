// The start-up question: a notification with the OK and Cancel texts as its
// buttons where the notification server shows actions, else a dialog window;
// asked on a connection of its own while the caller waits.
#pragma once

#include <cstdint>

#include "modules/desktopui/notify.h"
#include "modules/desktopui/texts.h"

namespace desktopui {

inline constexpr int kNoAnswer = -1;

// Summary: the dialog's caption. Body: the question and the no-info text.
// Buttons: "ok" and "cancel", their texts without access marks.
Notification QuestionNotification(const TrayTexts& texts, uint32_t timeoutMs);

// 1 for OK (alerts on), 0 for Cancel (off), kNoAnswer when the notification was
// closed, the time ran out, or no server could ask.
int AskStartupQuestion(const TrayTexts& texts, uint32_t timeoutMs);

}  // namespace desktopui

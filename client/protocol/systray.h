// SYSTRAY_TEXT: the record of tray, menu and start-up dialog texts built from its
// block, and the decisions the handler takes with it.
#pragma once

#include <cstdint>

#include "client/protocol/framing.h"
#include "client/base/text_conversion.h"
#include "modules/alert_ui_interface.h"

namespace pelorin {

inline constexpr int kSysTrayTextCount = 15;

// Owns the texts a SysTrayTextRecord points at. The module may keep using them
// after the calls, so the handler keeps them for the life of the process.
struct SysTrayTexts {
  Utf16Text texts[kSysTrayTextCount];
};

// Fills the record from the block's key lines: size set, a later line replacing an
// earlier one for the same field, "&Yup" and "&Nah" for absent button texts, and
// each turn-on and turn-off text and URL kept only as a pair. The texts go to owner.
void BuildSysTrayText(const BlockBuffer& block, SysTrayTexts* owner, SysTrayTextRecord* record);

// Whether plStartupDialog is called: the module has it and either the client was
// not started with "/auto", or it replaced a running client and alerts are off.
bool ShouldOfferStartupDialog(bool hasStartupDialog, bool startedAuto, bool replacedInstance,
                              uint32_t uiEnabled);
// Whether plInit is called (otherwise the module is shut down and unloaded): the
// module has it and the UI is initialised, alerts are on, or the user chose (0 or 1).
bool ShouldInitAlertUi(bool hasInit, intptr_t uiHandle, uint32_t uiEnabled, int answer);
// Whether the answer becomes the new UIEnabled, in memory and in the registry.
bool ShouldStoreAnswer(int answer, uint32_t uiEnabled);

}  // namespace pelorin

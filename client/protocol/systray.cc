#include "client/protocol/systray.h"

namespace pelorin {
namespace {

using TextField = const pl_char16* SysTrayTextRecord::*;

struct SysTrayKey {
  int keyword;
  int slot;  // in SysTrayTexts, the same for keys that set one field
  TextField field;
};

constexpr SysTrayKey kSysTrayKeys[] = {
    {kKeyHoverText, 0, &SysTrayTextRecord::hoverText},
    {kKeyHelpUrlText, 0, &SysTrayTextRecord::hoverText},
    {kKeyDefaultUrl, 1, &SysTrayTextRecord::defaultUrl},
    {kKeyHelpUrl, 1, &SysTrayTextRecord::defaultUrl},
    {kKeyMenuTurnOnAlertsText, 2, &SysTrayTextRecord::menuTurnOnAlertsText},
    {kKeyMenuTurnOffAlertsText, 3, &SysTrayTextRecord::menuTurnOffAlertsText},
    {kKeyMenuTurnOnAlertsUrl, 4, &SysTrayTextRecord::menuTurnOnAlertsUrl},
    {kKeyMenuTurnOffAlertsUrl, 5, &SysTrayTextRecord::menuTurnOffAlertsUrl},
    {kKeyMenuOpen, 6, &SysTrayTextRecord::menuOpen},
    {kKeyMenuExit, 7, &SysTrayTextRecord::menuExit},
    {kKeyDialogCaption, 8, &SysTrayTextRecord::dialogCaption},
    {kKeyDialogQuery, 9, &SysTrayTextRecord::dialogQuery},
    {kKeyDialogYes, 10, &SysTrayTextRecord::dialogYes},
    {kKeyDialogNo, 11, &SysTrayTextRecord::dialogNo},
    {kKeyDialogNoInfo, 12, &SysTrayTextRecord::dialogNoInfo},
    {kKeyOkButtonText, 13, &SysTrayTextRecord::okButtonText},
    {kKeyCancelButtonText, 14, &SysTrayTextRecord::cancelButtonText},
};

// The record's 16-bit text type is the module's (wchar_t on Windows); the units
// are the same.
const pl_char16* const kDefaultOk = reinterpret_cast<const pl_char16*>(u"&Yup");
const pl_char16* const kDefaultCancel = reinterpret_cast<const pl_char16*>(u"&Nah");

void KeepPair(const pl_char16*& text, const pl_char16*& url) {
  if (text == nullptr || url == nullptr) {
    text = nullptr;
    url = nullptr;
  }
}

}  // namespace

void BuildSysTrayText(const BlockBuffer& block, SysTrayTexts* owner, SysTrayTextRecord* record) {
  *record = SysTrayTextRecord{};
  record->size = static_cast<int32_t>(sizeof(SysTrayTextRecord));
  WalkKeyLines(block, [owner, record](int keyword, const char* value) {
    for (const SysTrayKey& key : kSysTrayKeys) {
      if (key.keyword != keyword) continue;
      owner->texts[key.slot] = Utf8ToUtf16(value);
      record->*key.field = reinterpret_cast<const pl_char16*>(owner->texts[key.slot].get());
      return;
    }
  });
  if (record->okButtonText == nullptr) record->okButtonText = kDefaultOk;
  if (record->cancelButtonText == nullptr) record->cancelButtonText = kDefaultCancel;
  KeepPair(record->menuTurnOnAlertsText, record->menuTurnOnAlertsUrl);
  KeepPair(record->menuTurnOffAlertsText, record->menuTurnOffAlertsUrl);
}

bool ShouldOfferStartupDialog(bool hasStartupDialog, bool startedAuto, bool replacedInstance,
                              uint32_t uiEnabled) {
  return hasStartupDialog && (!startedAuto || (replacedInstance && uiEnabled == 0));
}

bool ShouldInitAlertUi(bool hasInit, intptr_t uiHandle, uint32_t uiEnabled, int answer) {
  return hasInit && (uiHandle != 0 || uiEnabled != 0 || answer == 0 || answer == 1);
}

bool ShouldStoreAnswer(int answer, uint32_t uiEnabled) {
  return (answer == 0 || answer == 1) && static_cast<uint32_t>(answer) != uiEnabled;
}

}  // namespace pelorin

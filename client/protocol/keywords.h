// The texts every incoming keyword, argument word, key name and value word is
// matched against. Matching stops at the first entry that begins the text, so the
// order of the table matters.
#pragma once

namespace pelorin {

struct KeywordEntry {
  const char* text;
  int length;
};

enum KeywordIndex : int {
  kKeywordQuit = 0,
  kKeywordVersion,
  kKeywordVersion100,
  kKeywordVersion260,
  kKeywordBinary,
  kKeywordPart,
  kKeywordSysTrayText,
  kKeywordAlert,
  kKeywordAlertsOnOff,
  kKeywordOff,
  kKeywordOn,
  kKeywordAppNameAndParams,
  kKeywordShow,
  kKeywordRetract,
  kKeyId,
  kKeySeverity,
  kKeyNotifyBy,
  kKeyPrinterName,
  kKeyDriverName,
  kKeyPortName,
  kKeyLongDescription,
  kKeyShortDescription,
  kKeyOrderSuppliesUrl,
  kKeyOrderSuppliesUrlText,
  kKeyHelpUrlText,
  kKeyHelpUrl,
  kKeyDeviceStatusUrlText,
  kKeyDeviceStatusUrl,
  kKeySuppliesStatusUrlText,
  kKeySuppliesStatusUrl,
  kValueError,
  kValueWarning,
  kValueNotification,
  kValueTaskbarIcon,
  kValueSysTray,
  kValuePopUpSysTray,
  kValuePopUp,
  kKeyCaption,
  kKeyAlertUrlText,
  kKeyAlertUrl,
  kKeySeverityText,
  kKeyHoverText,
  kKeyDefaultUrl,
  kKeyMenuExit,
  kKeyMenuOpen,
  kKeyDialogCaption,
  kKeyDialogQuery,
  kKeyDialogYes,
  kKeyDialogNo,
  kKeyDialogNoInfo,
  kKeyOkButtonText,
  kKeyCancelButtonText,
  kKeyMenuTurnOnAlertsUrl,
  kKeyMenuTurnOnAlertsText,
  kKeyMenuTurnOffAlertsUrl,
  kKeyMenuTurnOffAlertsText,
  kNoKeyword,  // the end marker: 56
};

inline constexpr int kKeywordCount = kNoKeyword;

// kKeywordCount entries and the end marker (empty text, length 0).
extern const KeywordEntry KeywordTable[kKeywordCount + 1];

// The index of the first entry whose whole text begins the text, and in *after
// (when asked) the position just after it; kNoKeyword and no position otherwise.
// Byte for byte, case-sensitive. Null gives kNoKeyword.
int MatchKeyword(const char* text, const char** after = nullptr);

}  // namespace pelorin

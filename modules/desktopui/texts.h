// What the module takes from the client's records, as UTF-8, and the forms the
// desktop wants its texts in.
#pragma once

#include <string>

#include "modules/alert_ui_interface.h"

namespace desktopui {

// The tray, menu and start-up texts; an empty text was not given.
struct TrayTexts {
  std::string hoverText;
  std::string defaultUrl;
  std::string turnOnText;
  std::string turnOffText;
  std::string turnOnUrl;
  std::string turnOffUrl;
  std::string open;
  std::string exit;
  std::string dialogCaption;
  std::string dialogQuery;
  std::string dialogNoInfo;
  std::string ok;
  std::string cancel;
};

TrayTexts CopyTrayTexts(const SysTrayTextRecord& record);
// Empty for a null text.
std::string Utf8(const pl_char16* text);

// Windows texts mark their access key with "&" ("&&" is a plain "&"): each mark
// becomes `mark`, so "" drops them.
std::string ReplaceAccessMarks(const std::string& text, const std::string& mark);
// A menu label as dbusmenu reads it: "_" marks the access key, "__" is a plain "_".
std::string MenuLabel(const std::string& text);
// For servers that read the body as markup.
std::string EscapeMarkup(const std::string& text);

// One line on standard error, as the module's own.
void Say(const std::string& line);

}  // namespace desktopui

/*
 * Turns the client's UTF-16 records into UTF-8 and adapts the strings for their readers: menu
 * labels, button texts and markup bodies. The functions share no state and return new strings.
 */
#include "modules/desktopui/texts.h"

#include <cstdio>

#include "modules/uisupport/text.h"

namespace desktopui {

std::string Utf8(const pl_char16* text) {
  return text != nullptr ? uisupport::Utf16ToUtf8(text) : std::string();
}

TrayTexts CopyTrayTexts(const SysTrayTextRecord& r) {
  TrayTexts t;
  t.hoverText = Utf8(r.hoverText);
  t.defaultUrl = Utf8(r.defaultUrl);
  t.turnOnText = Utf8(r.menuTurnOnAlertsText);
  t.turnOffText = Utf8(r.menuTurnOffAlertsText);
  t.turnOnUrl = Utf8(r.menuTurnOnAlertsUrl);
  t.turnOffUrl = Utf8(r.menuTurnOffAlertsUrl);
  t.open = Utf8(r.menuOpen);
  t.exit = Utf8(r.menuExit);
  t.dialogCaption = Utf8(r.dialogCaption);
  t.dialogQuery = Utf8(r.dialogQuery);
  t.dialogNoInfo = Utf8(r.dialogNoInfo);
  t.ok = Utf8(r.okButtonText);
  t.cancel = Utf8(r.cancelButtonText);
  return t;
}

// With the mark "_", "Turn &on && off" becomes "Turn _on & off". A lone "&" at the very end is
// kept as it is.
std::string ReplaceAccessMarks(const std::string& text, const std::string& mark) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&') out += mark;
    }
    out += text[i];
  }
  return out;
}

// Plain underscores are doubled first, since afterwards they could not be told from marks:
// "&Save_as" becomes "_Save__as".
std::string MenuLabel(const std::string& text) {
  std::string doubled;
  for (char c : text) {
    if (c == '_') doubled += '_';
    doubled += c;
  }
  return ReplaceAccessMarks(doubled, "_");
}

std::string EscapeMarkup(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void Say(const std::string& line) {
  std::string out = "[desktopui] " + line + "\n";
  // Written in one call, so that lines from different threads do not mix.
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace desktopui

// orvelpop: the reference alert UI module. It shows on standard error what a
// person would see: the tray texts, the start-up question, each alert with its
// links, each withdrawal and each switch of the tray icon.
//
// Settings: ORVELPOP_ANSWER=yes|no answers the start-up question (otherwise no
// choice is made); ORVELPOP_EXIT_AFTER=SECONDS ends the UI by itself, as if the
// user had closed it, that many seconds after plInit.
#define PL_BUILDING_MODULE
#include "modules/alert_ui_interface.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "modules/uisupport/end_signal.h"
#include "modules/uisupport/end_watcher.h"
#include "modules/uisupport/text.h"
#include "platform/clock.h"

namespace {

using uisupport::Utf16ToUtf8;

struct UiState {
  std::mutex lock;
  uisupport::EndSignal signal;
  uisupport::EndWatcher watcher;
  bool running = false;
  int alertsOn = 1;

  ~UiState() {
    uisupport::StopEndWatcher(watcher);
    uisupport::CloseEndSignal(&signal);
  }
};

UiState& State() {
  static UiState state;
  return state;
}

void Say(const std::string& line) {
  std::string out = "[orvelpop] " + line + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

// Menu and button texts mark their access key with "&"; a person sees the
// letter underlined, not the "&".
std::string Shown(const pl_char16* text) {
  if (text == nullptr) return "(none)";
  std::string raw = Utf16ToUtf8(text), out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&' && i + 1 < raw.size()) ++i;
    out += raw[i];
  }
  return out;
}

void ShowTray(const SysTrayTextRecord* t, int alertsOn) {
  Say("tray icon (alerts " + std::string(alertsOn ? "on" : "off") + "): " + Shown(t->hoverText));
  if (t->defaultUrl) Say("  click opens " + Utf16ToUtf8(t->defaultUrl));
  std::string menu = "  menu: " + Shown(t->menuOpen);
  if (t->menuTurnOnAlertsText) {
    menu += " | " + Shown(t->menuTurnOnAlertsText) + " (" + Shown(t->menuTurnOnAlertsUrl) + ")";
  }
  if (t->menuTurnOffAlertsText) {
    menu += " | " + Shown(t->menuTurnOffAlertsText) + " (" + Shown(t->menuTurnOffAlertsUrl) + ")";
  }
  Say(menu + " | " + Shown(t->menuExit));
  Say("  buttons: [" + Shown(t->okButtonText) + "] [" + Shown(t->cancelButtonText) + "]");
}

const char* SeverityName(int32_t severity) {
  switch (severity) {
    case PL_SEVERITY_ERROR:
      return "ERROR";
    case PL_SEVERITY_WARNING:
      return "WARNING";
    case PL_SEVERITY_NOTIFICATION:
      return "NOTIFICATION";
    default:
      return "OTHER";
  }
}

void ShowLink(const char* what, const pl_char16* text, const pl_char16* url) {
  if (text == nullptr && url == nullptr) return;
  Say(std::string("  ") + what + ": " + (text ? Utf16ToUtf8(text) : "(no text)") + " -> " +
      (url ? Utf16ToUtf8(url) : "(no link)"));
}

uint32_t ExitAfterMs() {
  std::string text = uisupport::EnvText("ORVELPOP_EXIT_AFTER");
  if (text.empty()) return 0;
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(seconds > 0) || seconds > 86400) return 0;
  return static_cast<uint32_t>(seconds * 1000);
}

void StartExitTimer(UiState& s) {
  uint32_t ms = ExitAfterMs();
  if (ms == 0) return;
  uint64_t deadline = plat::GetTickCount() + ms;
  uisupport::StartEndWatcher(s.watcher, &s.signal, 50, [deadline] {
    if (plat::GetTickCount() < deadline) return false;
    Say("the user closed the alert UI");
    return true;
  });
}

}  // namespace

extern "C" {

PL_EXPORT intptr_t PL_CALL plInit(const SysTrayTextRecord* texts) {
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (!s.running) {
    // A UI that ended before gets a fresh handle; the client has let go of the old one.
    uisupport::CloseEndSignal(&s.signal);
    if (!uisupport::OpenEndSignal(&s.signal)) return 0;
    s.running = true;
    StartExitTimer(s);
    Say("alert UI started");
  }
  if (texts != nullptr) ShowTray(texts, s.alertsOn);
  return s.signal.waitable;
}

PL_EXPORT int PL_CALL plShutdown(void) {
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  uisupport::StopEndWatcher(s.watcher);
  if (s.running) {
    uisupport::RaiseEndSignal(&s.signal);
    s.running = false;
    Say("alert UI ended, alerts " + std::string(s.alertsOn ? "on" : "off"));
  }
  return s.alertsOn;
}

PL_EXPORT int PL_CALL plStartupDialog(const SysTrayTextRecord* texts) {
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (texts != nullptr) {
    Say("start-up question \"" + Shown(texts->dialogCaption) + "\": " + Shown(texts->dialogQuery));
    Say("  [" + Shown(texts->dialogYes) + "] [" + Shown(texts->dialogNo) + "]");
    if (texts->dialogNoInfo) Say("  " + Shown(texts->dialogNoInfo));
  }
  std::string answer = uisupport::EnvText("ORVELPOP_ANSWER");
  int result = answer == "yes" ? 1 : answer == "no" ? 0 : -1;
  if (result >= 0) s.alertsOn = result;
  Say(result == 1   ? "  answered: yes"
      : result == 0 ? "  answered: no"
                    : "  closed without an answer");
  return result;
}

PL_EXPORT int PL_CALL plShow(int32_t alertId, const AlertRecord* a) {
  if (a == nullptr) {
    Say("alert " + std::to_string(alertId) + " without its record");
    return 0;
  }
  std::string ways = a->popUp && a->sysTray ? "pop-up and tray"
                     : a->popUp             ? "pop-up"
                     : a->sysTray           ? "tray"
                                            : "no notification";
  Say("alert " + std::to_string(alertId) + " " + SeverityName(a->severity) + " (" + ways +
      "): " + Shown(a->shortDescription));
  if (a->caption) Say("  caption: " + Utf16ToUtf8(a->caption));
  if (a->severityText) Say("  severity: " + Utf16ToUtf8(a->severityText));
  Say("  printer: " + Shown(a->printerName) + ", driver " + Shown(a->driverName) + ", port " +
      Shown(a->portName));
  if (a->longDescription) Say("  " + Utf16ToUtf8(a->longDescription));
  ShowLink("alert", a->alertUrlText, a->alertUrl);
  ShowLink("supplies status", a->suppliesStatusUrlText, a->suppliesStatusUrl);
  ShowLink("order supplies", a->orderSuppliesUrlText, a->orderSuppliesUrl);
  ShowLink("device status", a->deviceStatusUrlText, a->deviceStatusUrl);
  ShowLink("help", a->helpUrlText, a->helpUrl);
  Say(a->iconBytes && a->iconLength > 0 ? "  icon: " + std::to_string(a->iconLength) + " bytes"
                                        : std::string("  no icon"));
  return 0;
}

PL_EXPORT int PL_CALL plRetract(int32_t alertId) {
  Say("alert " + std::to_string(alertId) + " withdrawn");
  return 0;
}

PL_EXPORT int PL_CALL plChangeSysTrayIcon(int on) {
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  s.alertsOn = on ? 1 : 0;
  Say(std::string("tray icon: alerts ") + (on ? "on" : "off"));
  return 0;
}

PL_EXPORT int PL_CALL plSetMaxAlerts(int maxAlerts) {
  Say("at most " + std::to_string(maxAlerts) + " alerts at a time");
  return 0;
}

}  // extern "C"

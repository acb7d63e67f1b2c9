// desktopui: the alert UI module for a Linux desktop session. Alerts become
// freedesktop notifications, the tray icon a StatusNotifierItem with its menu,
// and the start-up question a notification with OK and Cancel buttons.
//
// Setting: DESKTOPUI_QUESTION_SECONDS, how long the start-up question waits for
// an answer (default 30).
#define PL_BUILDING_MODULE
#include "modules/alert_ui_interface.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "modules/desktopui/alert_note.h"
#include "modules/desktopui/question.h"
#include "modules/desktopui/session.h"
#include "modules/desktopui/session_bus.h"
#include "modules/desktopui/texts.h"
#include "modules/uisupport/end_signal.h"
#include "modules/uisupport/text.h"

namespace {

using namespace desktopui;

constexpr uint32_t kQuestionSeconds = 30;
constexpr uint32_t kLongestQuestionSeconds = 3600;

struct UiState {
  std::mutex lock;
  uisupport::EndSignal signal;
  Session* session = nullptr;
  std::atomic<int> alertsOn{1};
  SessionMemory memory;

  // Also when the client unloads the module without plShutdown: no thread may
  // outlive the module's code.
  ~UiState() {
    StopSession(session);
    uisupport::CloseEndSignal(&signal);
  }
};

UiState& State() {
  static UiState state;
  return state;
}

uint32_t QuestionMs() {
  std::string text = uisupport::EnvText("DESKTOPUI_QUESTION_SECONDS");
  char* end = nullptr;
  double seconds = text.empty() ? 0 : std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(seconds > 0) || seconds > kLongestQuestionSeconds) {
    seconds = kQuestionSeconds;
  }
  return static_cast<uint32_t>(seconds * 1000);
}

bool Begin(UiState& s) {
  std::string why;
  BusPtr bus = OpenSessionBus(&why);
  if (bus == nullptr) {
    Say("no session bus (" + why + "): the alert UI does not start");
    return false;
  }
  // A UI that ended before gets a fresh handle; the client has let go of the old one.
  uisupport::CloseEndSignal(&s.signal);
  if (!uisupport::OpenEndSignal(&s.signal)) return false;
  SessionHooks hooks{&s.alertsOn, &s.memory, [&s] { uisupport::RaiseEndSignal(&s.signal); }};
  s.session = StartSession(std::move(bus), hooks);
  return s.session != nullptr;
}

}  // namespace

extern "C" {

PL_EXPORT intptr_t PL_CALL plInit(const SysTrayTextRecord* texts) {
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.session == nullptr && !Begin(s)) return 0;
  if (texts != nullptr) SetTrayTexts(s.session, CopyTrayTexts(*texts));
  return s.signal.waitable;
}

PL_EXPORT int PL_CALL plShutdown(void) {
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  StopSession(s.session);
  s.session = nullptr;
  uisupport::RaiseEndSignal(&s.signal);
  return s.alertsOn.load();
}

PL_EXPORT int PL_CALL plStartupDialog(const SysTrayTextRecord* texts) {
  if (texts == nullptr) return kNoAnswer;
  int answer = AskStartupQuestion(CopyTrayTexts(*texts), QuestionMs());
  if (answer == 0 || answer == 1) State().alertsOn.store(answer);
  return answer;
}

PL_EXPORT int PL_CALL plShow(int32_t alertId, const AlertRecord* alert) {
  if (alert == nullptr) return 0;
  Notification n = AlertNotification(*alert);
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.session != nullptr) ShowAlert(s.session, alertId, std::move(n));
  return 0;
}

PL_EXPORT int PL_CALL plRetract(int32_t alertId) {
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.session != nullptr) RetractAlert(s.session, alertId);
  return 0;
}

PL_EXPORT int PL_CALL plChangeSysTrayIcon(int on) {
  UiState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  s.alertsOn.store(on ? 1 : 0);
  if (s.session != nullptr) RefreshTrayIcon(s.session);
  return 0;
}

PL_EXPORT int PL_CALL plSetMaxAlerts(int) {
  return 0;
}

}  // extern "C"

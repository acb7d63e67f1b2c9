// recordui: the recording alert UI module for tests. Every call is written with
// its arguments and every field of the records it was given as one line to the
// file RECORDUI_LOG names (appended, flushed per call; standard error without it).
//
// Settings: RECORDUI_DIALOG, the number plStartupDialog gives (default -1);
// RECORDUI_END, a path: once it exists, the handle plInit gave is signalled, as if
// the user had ended the UI; RECORDUI_SHUTDOWN_RESULT, what plShutdown gives
// (default 1); RECORDUI_INIT_RESULT, a number plInit gives in place of its handle
// (a value that stands for no open handle).
#define PL_BUILDING_MODULE
#include "modules/alert_ui_interface.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "modules/uisupport/end_signal.h"
#include "modules/uisupport/end_watcher.h"
#include "modules/uisupport/text.h"
#include "platform/fnv1a.h"

namespace {

using uisupport::QuotedOrNull;

constexpr uint32_t kEndPollMs = 50;
// Bytes of the icon written out in full; the digest covers all of them.
constexpr int32_t kIconHeadBytes = 16;

struct RecordState {
  std::mutex lock;
  uisupport::EndSignal signal;
  uisupport::EndWatcher watcher;
  bool running = false;

  ~RecordState() {
    uisupport::StopEndWatcher(watcher);
    uisupport::CloseEndSignal(&signal);
  }
};

RecordState& State() {
  static RecordState state;
  return state;
}

void Record(const std::string& line) {
  static std::mutex fileLock;
  std::lock_guard<std::mutex> lock(fileLock);
  std::string path = uisupport::EnvText("RECORDUI_LOG");
  std::FILE* f = path.empty() ? stderr : std::fopen(path.c_str(), "ab");
  if (f == nullptr) return;
  std::string out = line + "\n";
  std::fwrite(out.data(), 1, out.size(), f);
  if (f == stderr) {
    std::fflush(f);
  } else {
    std::fclose(f);
  }
}

int EnvNumber(const char* name, int fallback) {
  std::string text = uisupport::EnvText(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' ? static_cast<int>(value) : fallback;
}

std::string TrayFields(const SysTrayTextRecord* t) {
  if (t == nullptr) return "tray=null";
  return "tray={size=" + std::to_string(t->size) + " hoverText=" + QuotedOrNull(t->hoverText) +
         " defaultUrl=" + QuotedOrNull(t->defaultUrl) +
         " menuTurnOnAlertsText=" + QuotedOrNull(t->menuTurnOnAlertsText) +
         " menuTurnOffAlertsText=" + QuotedOrNull(t->menuTurnOffAlertsText) +
         " menuTurnOnAlertsUrl=" + QuotedOrNull(t->menuTurnOnAlertsUrl) +
         " menuTurnOffAlertsUrl=" + QuotedOrNull(t->menuTurnOffAlertsUrl) +
         " menuOpen=" + QuotedOrNull(t->menuOpen) + " menuExit=" + QuotedOrNull(t->menuExit) +
         " dialogCaption=" + QuotedOrNull(t->dialogCaption) +
         " dialogQuery=" + QuotedOrNull(t->dialogQuery) +
         " dialogYes=" + QuotedOrNull(t->dialogYes) + " dialogNo=" + QuotedOrNull(t->dialogNo) +
         " dialogNoInfo=" + QuotedOrNull(t->dialogNoInfo) +
         " okButtonText=" + QuotedOrNull(t->okButtonText) +
         " cancelButtonText=" + QuotedOrNull(t->cancelButtonText) + "}";
}

// null, or the digest of all bytes and the first bytes in hex.
std::string IconField(const AlertRecord* a) {
  if (a->iconBytes == nullptr) return "null";
  if (a->iconLength <= 0) return "set";
  int32_t head = a->iconLength < kIconHeadBytes ? a->iconLength : kIconHeadBytes;
  char digest[16];
  std::snprintf(digest, sizeof digest, "%08x",
                plat::Fnv1a<uint32_t>(std::string_view(reinterpret_cast<const char*>(a->iconBytes),
                                                       static_cast<size_t>(a->iconLength))));
  return std::string("fnv1a32:") + digest +
         ",head:" + uisupport::Hex(a->iconBytes, static_cast<size_t>(head));
}

std::string AlertFields(const AlertRecord* a) {
  if (a == nullptr) return "alert=null";
  return "alert={severity=" + std::to_string(a->severity) +
         " isError=" + std::to_string(a->isError) + " popUp=" + std::to_string(a->popUp) +
         " sysTray=" + std::to_string(a->sysTray) + " reserved=" + std::to_string(a->reserved) +
         " printerName=" + QuotedOrNull(a->printerName) +
         " driverName=" + QuotedOrNull(a->driverName) + " portName=" + QuotedOrNull(a->portName) +
         " shortDescription=" + QuotedOrNull(a->shortDescription) +
         " longDescription=" + QuotedOrNull(a->longDescription) +
         " alertUrlText=" + QuotedOrNull(a->alertUrlText) +
         " alertUrl=" + QuotedOrNull(a->alertUrl) +
         " suppliesStatusUrlText=" + QuotedOrNull(a->suppliesStatusUrlText) +
         " suppliesStatusUrl=" + QuotedOrNull(a->suppliesStatusUrl) +
         " orderSuppliesUrlText=" + QuotedOrNull(a->orderSuppliesUrlText) +
         " orderSuppliesUrl=" + QuotedOrNull(a->orderSuppliesUrl) +
         " deviceStatusUrlText=" + QuotedOrNull(a->deviceStatusUrlText) +
         " deviceStatusUrl=" + QuotedOrNull(a->deviceStatusUrl) +
         " helpUrlText=" + QuotedOrNull(a->helpUrlText) + " helpUrl=" + QuotedOrNull(a->helpUrl) +
         " caption=" + QuotedOrNull(a->caption) + " severityText=" + QuotedOrNull(a->severityText) +
         " iconLength=" + std::to_string(a->iconLength) + " iconBytes=" + IconField(a) +
         " alertId=" + std::to_string(a->alertId) +
         " blockBuffer=" + (a->blockBuffer ? "set" : "null") + "}";
}

void StartEndCheck(RecordState& s) {
  std::string path = uisupport::EnvText("RECORDUI_END");
  if (path.empty()) return;
  uisupport::StartEndWatcher(s.watcher, &s.signal, kEndPollMs, [path] {
    std::error_code error;
    return std::filesystem::exists(path, error);
  });
}

}  // namespace

extern "C" {

PL_EXPORT intptr_t PL_CALL plInit(const SysTrayTextRecord* texts) {
  RecordState& s = State();
  intptr_t result = 0;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.running) {
      uisupport::StopEndWatcher(s.watcher);
      uisupport::CloseEndSignal(&s.signal);
      if (uisupport::OpenEndSignal(&s.signal)) {
        s.running = true;
        StartEndCheck(s);
      }
    }
    if (s.running) result = s.signal.waitable;
  }
  if (int forced = EnvNumber("RECORDUI_INIT_RESULT", 0); forced != 0) {
    Record("plInit " + TrayFields(texts) + " -> " + std::to_string(forced));
    return forced;
  }
  Record("plInit " + TrayFields(texts) + " -> " + (result != 0 ? "handle" : "0"));
  return result;
}

PL_EXPORT int PL_CALL plShutdown(void) {
  RecordState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    uisupport::StopEndWatcher(s.watcher);
    if (s.running) uisupport::RaiseEndSignal(&s.signal);
    s.running = false;
  }
  int result = EnvNumber("RECORDUI_SHUTDOWN_RESULT", 1);
  Record("plShutdown -> " + std::to_string(result));
  return result;
}

PL_EXPORT int PL_CALL plStartupDialog(const SysTrayTextRecord* texts) {
  int result = EnvNumber("RECORDUI_DIALOG", -1);
  Record("plStartupDialog " + TrayFields(texts) + " -> " + std::to_string(result));
  return result;
}

PL_EXPORT int PL_CALL plShow(int32_t alertId, const AlertRecord* alert) {
  Record("plShow id=" + std::to_string(alertId) + " " + AlertFields(alert) + " -> 0");
  return 0;
}

PL_EXPORT int PL_CALL plRetract(int32_t alertId) {
  Record("plRetract id=" + std::to_string(alertId) + " -> 0");
  return 0;
}

PL_EXPORT int PL_CALL plChangeSysTrayIcon(int on) {
  Record("plChangeSysTrayIcon on=" + std::to_string(on) + " -> 0");
  return 0;
}

PL_EXPORT int PL_CALL plSetMaxAlerts(int maxAlerts) {
  Record("plSetMaxAlerts max=" + std::to_string(maxAlerts) + " -> 0");
  return 0;
}

}  // extern "C"

#include "client/base/log.h"

#include <cstdarg>
#include <mutex>
#include <set>

#include "client/base/settings.h"
#include "platform/process.h"

namespace pelorin {
namespace {

constexpr const char* kLogEnvironment = "PELORIN_LOG";

// Settings are read on the poll and watcher threads as well.
struct LogState {
  std::mutex lock;
  std::set<std::string> said;
};

LogState& Log() {
  static LogState state;
  return state;
}

bool FirstTime(const std::string& key) {
  LogState& state = Log();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.said.insert(key).second;
}

bool LevelFromEnvironment(int* level) {
  std::string text;
  if (!plat::GetEnvVar(kLogEnvironment, &text) || text.empty()) return false;
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '2') {
    *level = text[0] - '0';
    return true;
  }
  plat::log::Line(plat::log::kEvents, "%s=%s is not 0, 1 or 2; the setting LogLevel is used",
                  kLogEnvironment, text.c_str());
  return false;
}

int LevelFromSettings() {
  uint32_t level = 0;
  ReadSetting(kSettingLogLevel, &level);
  if (level <= plat::log::kMessages) return static_cast<int>(level);
  uint32_t fallback = SettingsTable[kSettingLogLevel].numberDefault;
  plat::log::Line(plat::log::kEvents,
                  "setting LogLevel %u is out of range (0 to 2); the default %u is taken", level,
                  fallback);
  return static_cast<int>(fallback);
}

}  // namespace

void StartLog() {
  // What reading the level itself meets is said at the default level.
  plat::log::SetLevel(static_cast<int>(SettingsTable[kSettingLogLevel].numberDefault));
  int level = 0;
  if (!LevelFromEnvironment(&level)) level = LevelFromSettings();
  plat::log::SetLevel(level);
  std::unique_ptr<char[]> file = ReadSetting(kSettingLogFile);
  plat::log::SetFile(file ? file.get() : "");
}

void LineOnce(const std::string& key, int level, const char* format, ...) {
  if (!plat::log::Enabled(level) || !FirstTime(key)) return;
  va_list arguments;
  va_start(arguments, format);
  plat::log::LineV(level, format, arguments);
  va_end(arguments);
}

void ResetLogForTesting() {
  LogState& state = Log();
  {
    std::lock_guard<std::mutex> hold(state.lock);
    state.said.clear();
  }
  plat::log::SetLevel(plat::log::kSilent);
  plat::log::SetFile("");
}

}  // namespace pelorin

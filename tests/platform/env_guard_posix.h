// Sets locale and platform variables for one test and puts the old values back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      plat::SetEnvVar(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  }
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    plat::SetEnvVar(name, value);
  }
  // Each "NAME=VALUE" entry.
  void SetEntries(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      size_t equals = entry.find('=');
      Set(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str());
    }
  }
  // The three variables the locale is taken from.
  void Locale(const char* lcAll, const char* lcMessages, const char* lang) {
    Set("LC_ALL", lcAll);
    Set("LC_MESSAGES", lcMessages);
    Set("LANG", lang);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

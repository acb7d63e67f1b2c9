// The settings key for one test: on POSIX a registry file of its own, on
// Windows the real key with the values the tests use removed around each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "client/core/settings.h"
#include "platform/registry.h"
#include "tests/printers/env_var.h"

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(_WIN32)
    std::random_device random;
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    file_ = std::filesystem::temp_directory_path() /
            ("pelorin-registry-" + std::to_string(stamp) + "-" + std::to_string(random()) + ".reg");
    std::filesystem::remove(file_);
    registry_ = std::make_unique<ScopedEnvVar>("PELORIN_REGISTRY", file_.string().c_str());
#endif
    ClearValues();
  }
  void TearDown() override {
    ClearValues();
#if !defined(_WIN32)
    registry_.reset();
    std::filesystem::remove(file_);
#endif
  }

  static void SetValue(const char* name, uint32_t type, const void* data, uint32_t size) {
    plat::reg::Key key = nullptr;
    ASSERT_EQ(plat::reg::CreateKey(pelorin::kSettingsKey, &key), 0);
    EXPECT_EQ(plat::reg::SetValue(key, name, type, static_cast<const uint8_t*>(data), size), 0);
    plat::reg::CloseKey(key);
  }
  static void SetDword(const char* name, uint32_t value) {
    SetValue(name, plat::reg::kTypeDword, &value, sizeof value);
  }
  static void SetText(const char* name, const std::string& text, uint32_t type = 1) {
    SetValue(name, type, text.c_str(), static_cast<uint32_t>(text.size() + 1));
  }

  std::filesystem::path file_;

 private:
  static void ClearValues() {
    plat::reg::Key key = nullptr;
    if (plat::reg::OpenKey(pelorin::kSettingsKey, &key) != 0) return;
    plat::reg::CloseKey(key);
    if (plat::reg::CreateKey(pelorin::kSettingsKey, &key) != 0) return;
    for (const pelorin::SettingDefinition& definition : pelorin::SettingsTable) {
      if (definition.valueName != nullptr) plat::reg::DeleteValue(key, definition.valueName);
    }
    plat::reg::CloseKey(key);
  }

  std::unique_ptr<ScopedEnvVar> registry_;
};

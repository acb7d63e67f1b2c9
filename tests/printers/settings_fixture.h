// The settings key for one test: on POSIX a registry file of its own, on
// Windows the real key with the values the tests use removed around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "client/base/settings.h"
#include "platform/registry.h"
#include "platform/testing/scratch.h"

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = plat::testing::UseScratchRegistry("settings");
    file_ = registry_.file;
    ClearValues();
  }
  void TearDown() override {
    ClearValues();
    plat::testing::ReleaseScratchRegistry(registry_);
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

  // The registry file of this test (POSIX).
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

  plat::testing::ScratchRegistry registry_;
};

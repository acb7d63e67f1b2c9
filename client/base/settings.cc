#include "client/base/settings.h"

#include <cstring>

#include "client/base/allocation.h"
#include "platform/registry.h"

namespace pelorin {

const SettingDefinition SettingsTable[kSettingSlotCount] = {
    {"Locale", plat::reg::kTypeSz, "zzzzz", 0},
    {"UIModuleName", plat::reg::kTypeSz, "orvelpop.dll", 0},
    {"ServerName", plat::reg::kTypeSz, "localhost", 0},
    {nullptr, plat::reg::kTypeNone, nullptr, 0},
    {"ServerPort", plat::reg::kTypeDword, nullptr, 5226},
    {nullptr, plat::reg::kTypeNone, nullptr, 0},
    {"MaxBlock", plat::reg::kTypeDword, nullptr, 131072},
    {"MaxTime", plat::reg::kTypeDword, nullptr, 3600},
    {nullptr, plat::reg::kTypeNone, nullptr, 0},
    {"EnumPoll", plat::reg::kTypeDword, nullptr, 30},
    {"QstatusPoll", plat::reg::kTypeDword, nullptr, 30},
    {"UIEnabled", plat::reg::kTypeDword, nullptr, 1},
    {"ExitwUI", plat::reg::kTypeDword, nullptr, 0},
    {"TriesPerTime", plat::reg::kTypeDword, nullptr, 4},
    {"MessageTimeout", plat::reg::kTypeDword, nullptr, 60},
};

namespace {

const SettingDefinition* Definition(unsigned slot) {
  if (slot >= kSettingSlotCount || SettingsTable[slot].valueName == nullptr) return nullptr;
  return &SettingsTable[slot];
}

bool QueryDword(plat::reg::Key key, const char* name, uint32_t* number) {
  uint32_t type = 0;
  uint32_t size = sizeof *number;
  uint8_t data[4];
  if (plat::reg::QueryValue(key, name, &type, data, &size) != 0) return false;
  if (type != plat::reg::kTypeDword || size != sizeof data) return false;
  std::memcpy(number, data, sizeof data);
  return true;
}

bool QueryText(plat::reg::Key key, const char* name, std::unique_ptr<char[]>* text,
               uint32_t* size) {
  uint32_t type = 0;
  uint32_t needed = 0;
  if (plat::reg::QueryValue(key, name, &type, nullptr, &needed) != 0) return false;
  if (type != plat::reg::kTypeSz) return false;
  std::unique_ptr<char[]> buffer(NewArray<char>(size_t{needed} + 1));
  if (!buffer) return false;
  uint32_t got = needed;
  if (plat::reg::QueryValue(key, name, &type, reinterpret_cast<uint8_t*>(buffer.get()), &got) !=
          0 ||
      type != plat::reg::kTypeSz) {
    return false;
  }
  // The extra byte terminates a text that was stored without its zero.
  buffer[got] = '\0';
  *size = got;
  *text = std::move(buffer);
  return true;
}

}  // namespace

bool QueryRegistryValue(const char* name, uint32_t type, uint32_t* number,
                        std::unique_ptr<char[]>* text, uint32_t* size) {
  plat::reg::Key opened = nullptr;
  if (plat::reg::OpenKey(kSettingsKey, &opened) != 0) return false;
  plat::reg::ScopedKey key(opened);
  if (type == plat::reg::kTypeDword && number != nullptr)
    return QueryDword(key.get(), name, number);
  if (type == plat::reg::kTypeSz && text != nullptr && size != nullptr) {
    return QueryText(key.get(), name, text, size);
  }
  return false;
}

std::unique_ptr<char[]> ReadSetting(unsigned slot) {
  const SettingDefinition* definition = Definition(slot);
  if (definition == nullptr || definition->type != plat::reg::kTypeSz) return nullptr;
  std::unique_ptr<char[]> text;
  uint32_t size = 0;
  if (QueryRegistryValue(definition->valueName, definition->type, nullptr, &text, &size)) {
    // The text ends at its first zero byte; CopyText cuts it there.
    return CopyText(text.get());
  }
  return CopyText(definition->textDefault);
}

uint32_t* ReadSetting(unsigned slot, uint32_t* place) {
  const SettingDefinition* definition = Definition(slot);
  if (definition == nullptr || definition->type != plat::reg::kTypeDword || place == nullptr) {
    return nullptr;
  }
  uint32_t value = 0;
  if (!QueryRegistryValue(definition->valueName, definition->type, &value, nullptr, nullptr)) {
    value = definition->numberDefault;
  }
  *place = value;
  return place;
}

uint16_t* ReadSetting(unsigned slot, uint16_t* place) {
  if (slot != kSettingServerPort || place == nullptr) return nullptr;
  uint32_t value = 0;
  ReadSetting(slot, &value);
  *place = static_cast<uint16_t>(value & 0xFFFF);
  return place;
}

uint32_t ReadShortenedWait(const char* valueName, uint32_t defaultMs) {
  uint32_t value = 0;
  if (!QueryRegistryValue(valueName, plat::reg::kTypeDword, &value, nullptr, nullptr)) {
    return defaultMs;
  }
  return value < defaultMs ? value : defaultMs;
}

void SetRegistryValue(const char* name, uint32_t type, const void* data, uint32_t size) {
  plat::reg::Key created = nullptr;
  if (plat::reg::CreateKey(kSettingsKey, &created) != 0) return;
  plat::reg::ScopedKey key(created);
  plat::reg::SetValue(key.get(), name, type, static_cast<const uint8_t*>(data), size);
}

void WriteSetting(unsigned slot, const uint32_t* value) {
  if (slot != kSettingUiEnabled || value == nullptr) return;
  SetRegistryValue("UIEnabled", plat::reg::kTypeDword, value, sizeof *value);
}

}  // namespace pelorin

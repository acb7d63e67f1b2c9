#include "client/base/settings.h"

#include <cstring>
#include <string>

#include "client/base/allocation.h"
#include "client/base/log.h"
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
    {"LogLevel", plat::reg::kTypeDword, nullptr, 1},
    {"LogFile", plat::reg::kTypeSz, "", 0},
};

namespace {

enum class Lookup { kFound, kMissing, kWrongType };

const SettingDefinition* Definition(unsigned slot) {
  if (slot >= kSettingSlotCount || SettingsTable[slot].valueName == nullptr) return nullptr;
  return &SettingsTable[slot];
}

// A value's type as a person reads it.
std::string TypeName(uint32_t type) {
  switch (type) {
    case plat::reg::kTypeSz:
      return "a text";
    case plat::reg::kTypeExpandSz:
      return "an expandable text";
    case plat::reg::kTypeBinary:
      return "binary data";
    case plat::reg::kTypeDword:
      return "a number";
    case plat::reg::kTypeMultiSz:
      return "a list of texts";
    default:
      return "of type " + std::to_string(type);
  }
}

Lookup QueryDword(plat::reg::Key key, const char* name, uint32_t* number, uint32_t* type) {
  uint32_t size = sizeof *number;
  uint8_t data[4];
  int32_t result = plat::reg::QueryValue(key, name, type, data, &size);
  bool tooLong = result == static_cast<int32_t>(plat::kErrorMoreData);
  if (result != 0 && !tooLong) return Lookup::kMissing;
  if (tooLong || *type != plat::reg::kTypeDword || size != sizeof data) return Lookup::kWrongType;
  std::memcpy(number, data, sizeof data);
  return Lookup::kFound;
}

Lookup QueryText(plat::reg::Key key, const char* name, std::unique_ptr<char[]>* text,
                 uint32_t* size, uint32_t* type) {
  uint32_t needed = 0;
  if (plat::reg::QueryValue(key, name, type, nullptr, &needed) != 0) return Lookup::kMissing;
  if (*type != plat::reg::kTypeSz) return Lookup::kWrongType;
  std::unique_ptr<char[]> buffer(NewArray<char>(size_t{needed} + 1));
  if (!buffer) return Lookup::kMissing;
  uint32_t got = needed;
  if (plat::reg::QueryValue(key, name, type, reinterpret_cast<uint8_t*>(buffer.get()), &got) != 0 ||
      *type != plat::reg::kTypeSz) {
    return Lookup::kMissing;
  }
  // The extra byte terminates a text that was stored without its zero.
  buffer[got] = '\0';
  *size = got;
  *text = std::move(buffer);
  return Lookup::kFound;
}

// Said once: from then on every setting takes its default without a word.
void SayUnreadable() {
  std::string problem = plat::reg::StoreProblem();
  std::string store = plat::reg::StoreName();
  if (!problem.empty()) {
    LineOnce("settings file", plat::log::kEvents,
             "settings file %s cannot be read: %s; every setting takes its default", store.c_str(),
             problem.c_str());
    return;
  }
  LineOnce("settings key", plat::log::kEvents,
           "settings key HKEY_LOCAL_MACHINE\\%s is not in %s; every setting takes its default",
           kSettingsKey, store.c_str());
}

Lookup Query(const char* name, uint32_t type, uint32_t* number, std::unique_ptr<char[]>* text,
             uint32_t* size, uint32_t* storedType) {
  plat::reg::Key opened = nullptr;
  if (plat::reg::OpenKey(kSettingsKey, &opened) != 0) {
    SayUnreadable();
    return Lookup::kMissing;
  }
  plat::reg::ScopedKey key(opened);
  if (type == plat::reg::kTypeDword && number != nullptr) {
    return QueryDword(key.get(), name, number, storedType);
  }
  if (type == plat::reg::kTypeSz && text != nullptr && size != nullptr) {
    return QueryText(key.get(), name, text, size, storedType);
  }
  return Lookup::kMissing;
}

void SayWrongType(const SettingDefinition& definition, uint32_t storedType) {
  std::string stored = TypeName(storedType);
  std::string wanted = TypeName(definition.type);
  std::string fallback = definition.type == plat::reg::kTypeSz
                             ? std::string("\"") + definition.textDefault + "\""
                             : std::to_string(definition.numberDefault);
  LineOnce(std::string("type ") + definition.valueName, plat::log::kEvents,
           "setting %s is %s, not %s; the default %s is taken", definition.valueName,
           stored.c_str(), wanted.c_str(), fallback.c_str());
}

// Whether the value was found; a value of another type is said once.
bool Read(const SettingDefinition& definition, uint32_t* number, std::unique_ptr<char[]>* text,
          uint32_t* size) {
  uint32_t storedType = plat::reg::kTypeNone;
  Lookup found = Query(definition.valueName, definition.type, number, text, size, &storedType);
  if (found == Lookup::kWrongType) SayWrongType(definition, storedType);
  return found == Lookup::kFound;
}

}  // namespace

bool QueryRegistryValue(const char* name, uint32_t type, uint32_t* number,
                        std::unique_ptr<char[]>* text, uint32_t* size) {
  uint32_t storedType = plat::reg::kTypeNone;
  return Query(name, type, number, text, size, &storedType) == Lookup::kFound;
}

std::unique_ptr<char[]> ReadSetting(unsigned slot) {
  const SettingDefinition* definition = Definition(slot);
  if (definition == nullptr || definition->type != plat::reg::kTypeSz) return nullptr;
  std::unique_ptr<char[]> text;
  uint32_t size = 0;
  if (Read(*definition, nullptr, &text, &size)) {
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
  if (!Read(*definition, &value, nullptr, nullptr)) value = definition->numberDefault;
  *place = value;
  return place;
}

uint16_t* ReadSetting(unsigned slot, uint16_t* place) {
  if (slot != kSettingServerPort || place == nullptr) return nullptr;
  uint32_t value = 0;
  ReadSetting(slot, &value);
  *place = static_cast<uint16_t>(value & 0xFFFF);
  if (value > 0xFFFF) {
    LineOnce("range ServerPort", plat::log::kEvents,
             "setting ServerPort %u is out of range (0 to 65535); its low 16 bits, %u, are taken",
             value, static_cast<unsigned>(*place));
  }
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

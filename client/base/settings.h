// The client's settings: values of one registry key below HKEY_LOCAL_MACHINE, read
// at each use, each with a built-in default that stands in for a missing value or
// one stored with another type. A value of another type, a port out of range, and
// a settings file or key that cannot be read are said once per process.
#pragma once

#include <cstdint>
#include <memory>

namespace pelorin {

inline constexpr const char* kSettingsKey = "SOFTWARE\\Dunmere\\V-KN Pelorin";

enum SettingSlot : unsigned {
  kSettingLocale = 0,
  kSettingUiModuleName = 1,
  kSettingServerName = 2,
  kSettingServerPort = 4,
  kSettingMaxBlock = 6,
  kSettingMaxTime = 7,
  kSettingEnumPoll = 9,
  kSettingQstatusPoll = 10,
  kSettingUiEnabled = 11,
  kSettingExitwUi = 12,
  kSettingTriesPerTime = 13,
  kSettingMessageTimeout = 14,
  kSettingLogLevel = 15,
  kSettingLogFile = 16,
  kSettingSlotCount = 17,
};

struct SettingDefinition {
  const char* valueName;  // null for the slots without a value
  uint32_t type;
  const char* textDefault;
  uint32_t numberDefault;
};

extern const SettingDefinition SettingsTable[kSettingSlotCount];

// Text slots (0 to 2, 16): a new copy of the value or of its default; null for any
// other slot.
std::unique_ptr<char[]> ReadSetting(unsigned slot);
// Slot 4: stores the value's low 16 bits at the place and gives the place.
uint16_t* ReadSetting(unsigned slot, uint16_t* place);
// Slots 6 to 15 with a value name: stores the value at the place and gives it.
uint32_t* ReadSetting(unsigned slot, uint32_t* place);

// A wait in milliseconds that a number of the settings key may shorten, for tests
// and tuning, but never lengthen: the value when it is below the default.
uint32_t ReadShortenedWait(const char* valueName, uint32_t defaultMs);

// Writes UIEnabled (slot 11); every other slot is passed over.
void WriteSetting(unsigned slot, const uint32_t* value);

// A value of the settings key with the expected type. For a number the 4 bytes go
// to *number; for a text the result holds the data and *size its size in bytes.
// False on any failure: no key, no value, another type, no memory.
bool QueryRegistryValue(const char* name, uint32_t type, uint32_t* number,
                        std::unique_ptr<char[]>* text, uint32_t* size);
// Creates the key when missing and writes the value; failures are not reported.
void SetRegistryValue(const char* name, uint32_t type, const void* data, uint32_t size);

}  // namespace pelorin

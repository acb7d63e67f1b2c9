// The settings reader over a registry file of any bytes: every slot gives the
// value the file holds for it when its type is right, else its default (texts
// cut at their first zero byte, the port to its low 16 bits).
#include <cstdlib>
#include <cstring>

#include "client/base/settings.h"
#include "platform/internal/registry_file.h"
#include "platform/registry.h"
#include "tests/fuzz/fuzz_support.h"

namespace pelorin::fuzz {
namespace {

using plat::reg::FileValue;

// The settings key's value of that name in the file, as the file parser reads it.
const FileValue* StoredValue(const plat::reg::FileRegistry& registry, const char* name) {
  const plat::reg::FileKey* key =
      plat::reg::FindKey(registry, plat::reg::LocalMachinePath(kSettingsKey));
  return key != nullptr ? plat::reg::FindValue(*key, name) : nullptr;
}

std::string ExpectedText(const FileValue* value, const SettingDefinition& definition) {
  if (value == nullptr || value->type != plat::reg::kTypeSz) return definition.textDefault;
  std::string text(value->data.begin(), value->data.end());
  return text.substr(0, text.find('\0'));
}

uint32_t ExpectedNumber(const FileValue* value, const SettingDefinition& definition) {
  if (value == nullptr || value->type != plat::reg::kTypeDword || value->data.size() != 4) {
    return definition.numberDefault;
  }
  uint32_t number = 0;
  std::memcpy(&number, value->data.data(), 4);
  return number;
}

void CheckSlot(unsigned slot, const plat::reg::FileRegistry& registry) {
  const SettingDefinition& definition = SettingsTable[slot];
  if (definition.valueName == nullptr) return;
  const FileValue* stored = StoredValue(registry, definition.valueName);
  if (definition.type == plat::reg::kTypeSz) {
    std::unique_ptr<char[]> text = ReadSetting(slot);
    FUZZ_CHECK(text != nullptr);
    FUZZ_CHECK(ExpectedText(stored, definition) == text.get());
  } else if (slot == kSettingServerPort) {
    uint16_t port = 0;
    FUZZ_CHECK(ReadSetting(slot, &port) == &port);
    FUZZ_CHECK(port == (ExpectedNumber(stored, definition) & 0xFFFF));
  } else {
    uint32_t number = 0;
    FUZZ_CHECK(ReadSetting(slot, &number) == &number);
    FUZZ_CHECK(number == ExpectedNumber(stored, definition));
  }
}

}  // namespace
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelorin;
  std::string path = fuzz::WriteInputFile("registry.reg", data, size);
  setenv("PELORIN_REGISTRY", path.c_str(), 1);
  plat::reg::FileRegistry registry = plat::reg::ParseRegistryFile(fuzz::AsText(data, size));
  for (unsigned slot = 0; slot < kSettingSlotCount; ++slot)
    fuzz::CheckSlot(slot, registry);
  return 0;
}

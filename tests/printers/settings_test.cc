// The settings as the client reads them: defaults, wrong types, the 16-bit port,
// texts without their zero, and the locale tag that the LOCALE message carries.
#include <cstring>
#include <string>

#include "client/base/locale_tag.h"
#include "client/printers/inventory.h"
#include "client/protocol/senders.h"
#include "tests/printers/settings_fixture.h"
#include "tests/printers/socket_pair.h"

namespace {

using pelorin::ReadSetting;

// Stores values under the settings key and checks what ReadSetting, LocaleTag and SendLocale make
// of them. The fixture deletes the values named in the settings table before and after a test, so
// a test starts from the defaults. Text shows a null result as "<null>" to keep it apart from an
// empty text, while Number and Port also check that the call returns the place it was given.
std::string Text(unsigned slot) {
  std::unique_ptr<char[]> text = ReadSetting(slot);
  return text ? std::string(text.get()) : std::string("<null>");
}

uint32_t Number(unsigned slot) {
  // A starting value that no test expects, so a call that leaves it unwritten shows.
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(ReadSetting(slot, &value), &value);
  return value;
}

uint16_t Port() {
  uint16_t port = 0;
  EXPECT_EQ(ReadSetting(pelorin::kSettingServerPort, &port), &port);
  return port;
}

TEST_F(SettingsTest, DefaultsWithoutValues) {
  EXPECT_EQ(Text(pelorin::kSettingLocale), "zzzzz");
  EXPECT_EQ(Text(pelorin::kSettingUiModuleName), "orvelpop.dll");
  EXPECT_EQ(Text(pelorin::kSettingServerName), "localhost");
  EXPECT_EQ(Port(), 5226);
  struct Case {
    unsigned slot;
    uint32_t value;
  } numbers[] = {{6, 131072}, {7, 3600}, {9, 30},  {10, 30}, {11, 1},
                 {12, 0},     {13, 4},   {14, 60}, {15, 1}};
  for (const Case& c : numbers)
    EXPECT_EQ(Number(c.slot), c.value) << c.slot;
  uint32_t place = 7;
  EXPECT_EQ(Text(pelorin::kSettingLogFile), "");
  // These slots give no number: the call returns null and must leave the caller's 7 alone.
  for (unsigned slot : {3u, 5u, 8u, 16u, 17u})
    EXPECT_EQ(ReadSetting(slot, &place), nullptr) << slot;
  EXPECT_EQ(place, 7u);
  EXPECT_EQ(ReadSetting(pelorin::kSettingEnumPoll, static_cast<uint32_t*>(nullptr)), nullptr);
}

TEST_F(SettingsTest, WrongTypesGiveTheDefault) {
  SetText("ServerPort", "4000");
  // An expandable string is a wrong type too: it is neither expanded nor read as plain text.
  SetText("ServerName", "expanded.example", plat::reg::kTypeExpandSz);
  SetDword("Locale", 7);
  EXPECT_EQ(Port(), 5226);
  EXPECT_EQ(Text(pelorin::kSettingServerName), "localhost");
  EXPECT_EQ(Text(pelorin::kSettingLocale), "zzzzz");
}

TEST_F(SettingsTest, StoredValuesAreRead) {
  // The port keeps the low 16 bits: 70000 - 65536 = 4464.
  SetDword("ServerPort", 70000);
  SetDword("EnumPoll", 5);
  SetText("ServerName", "status.example");
  EXPECT_EQ(Port(), 4464);
  EXPECT_EQ(Number(pelorin::kSettingEnumPoll), 5u);
  EXPECT_EQ(Text(pelorin::kSettingServerName), "status.example");
}

TEST_F(SettingsTest, TextWithoutItsZeroEndsWithItsData) {
  // Stores 4 of the 8 letters and no zero, so the stored size has to end the text.
  SetValue("ServerName", plat::reg::kTypeSz, "hostname", 4);
  EXPECT_EQ(Text(pelorin::kSettingServerName), "host");
  SetValue("ServerName", plat::reg::kTypeSz, "ab\0cd", 5);
  EXPECT_EQ(Text(pelorin::kSettingServerName), "ab");
  // No data at all is the empty text, not the default.
  SetValue("ServerName", plat::reg::kTypeSz, "", 0);
  EXPECT_EQ(Text(pelorin::kSettingServerName), "");
}

TEST_F(SettingsTest, UiEnabledIsTheOnlyWrittenSetting) {
  uint32_t zero = 0;
  // The write is dropped without a sign, and the default 30 is still read.
  pelorin::WriteSetting(pelorin::kSettingEnumPoll, &zero);
  EXPECT_EQ(Number(pelorin::kSettingEnumPoll), 30u);
  pelorin::WriteSetting(pelorin::kSettingUiEnabled, &zero);
  EXPECT_EQ(Number(pelorin::kSettingUiEnabled), 0u);
}

TEST_F(SettingsTest, LocaleSettingIsTheTagUnlessFiveZs) {
  struct Case {
    // The match is exact in case: "ZZZZZ" is passed on as a tag of its own.
    const char* stored;
    const char* tag;  // null: whatever MLang gives, never the five z
  } cases[] = {{"de-de", "de-de"}, {"ZZZZZ", "ZZZZZ"}, {"zzzzz", nullptr}};
  for (const Case& c : cases) {
    SetText("Locale", c.stored);
    std::unique_ptr<char[]> tag = pelorin::LocaleTag();
    ASSERT_TRUE(tag);
    if (c.tag != nullptr) {
      EXPECT_STREQ(tag.get(), c.tag);
    } else {
      EXPECT_STRNE(tag.get(), "zzzzz");
      EXPECT_GT(std::strlen(tag.get()), 1u);
    }
  }
}

TEST_F(SettingsTest, LocaleMessageCarriesTheTag) {
  SetText("Locale", "fr-ca");
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  // The sender gets no tag from its caller; it finds the stored one itself.
  EXPECT_EQ(pelorin::SendLocale(pair.client()), 0);
  EXPECT_EQ(pair.Drain(), "LOCALE fr-ca\r\n\r\n");
}

}  // namespace

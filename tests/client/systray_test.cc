/*
 * Covers the record built from a SYSTRAY_TEXT block, the store that keeps its texts, and the
 * decisions on the start-up dialog, the alert UI's initialisation and the stored answer. The
 * record tests turn key lines into a block with BlockFromText and pass it to BuildSysTrayText
 * together with a KeptTrayTexts. The decisions are plain functions of their arguments and are
 * checked by tables.
 */
#include "client/protocol/systray.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/client/scripted_ops.h"

namespace pelorin {
namespace {

using testing::ClientTest;
using testing::TextOf;

class SysTrayTextTest : public ClientTest {
 protected:
  // Adds the empty line that ends the block, so callers pass key lines only. The block is freed on
  // return, yet the record's texts can still be read, because kept_ lives as long as the test.
  SysTrayTextRecord Build(const std::string& keyLines) {
    OwnedBlockBuffer block = testing::BlockFromText(keyLines + "\r\n");
    EXPECT_NE(block, nullptr);
    SysTrayTextRecord record;
    if (block != nullptr) BuildSysTrayText(*block, &kept_, &record);
    return record;
  }
  KeptTrayTexts kept_;
};

// Two keys can fill one field: HelpURLText sent after HoverText gives the hover text, and HelpURL
// gives the default URL. Fields without a key are null, except the two button texts, which have
// defaults.
TEST_F(SysTrayTextTest, DefaultsAndSharedFields) {
  SysTrayTextRecord record = Build(
      "HoverText=first\r\nHelpURLText=hover\r\nHelpURL=http://h\r\nMenuExit=E&xit\r\n"
      "DialogNo=no\r\nDialogNoInfo=info\r\n");
  EXPECT_EQ(record.size, static_cast<int32_t>(sizeof(SysTrayTextRecord)));
  // The record holds pointers, so its size is fixed at 64 only where a pointer has 4 bytes.
  if (sizeof(void*) == 4) {
    EXPECT_EQ(record.size, 64);
  }
  EXPECT_EQ(TextOf(record.hoverText), u"hover");
  EXPECT_EQ(TextOf(record.defaultUrl), u"http://h");
  EXPECT_EQ(TextOf(record.menuExit), u"E&xit");
  EXPECT_EQ(TextOf(record.dialogNo), u"no");
  EXPECT_EQ(TextOf(record.dialogNoInfo), u"info");
  EXPECT_EQ(TextOf(record.okButtonText), u"&Yup");
  EXPECT_EQ(TextOf(record.cancelButtonText), u"&Nah");
  EXPECT_EQ(TextOf(record.menuOpen), u"(null)");
  EXPECT_EQ(TextOf(record.dialogCaption), u"(null)");
}

// Presence is decided by the key, not by its content: "OKButtonText=" gives an empty text and
// suppresses the default.
TEST_F(SysTrayTextTest, EmptyValueCountsAsPresent) {
  SysTrayTextRecord record = Build("OKButtonText=\r\nDefaultURL=a\r\nHelpURL=b\r\n");
  EXPECT_EQ(TextOf(record.okButtonText), u"");
  EXPECT_EQ(TextOf(record.cancelButtonText), u"&Nah");
  EXPECT_EQ(TextOf(record.defaultUrl), u"b");
}

// A text without its URL, or a URL without its text, leaves both fields null. The on and off pairs
// are judged separately, so two URLs do not make a pair. An empty URL still completes one.
TEST_F(SysTrayTextTest, MenuTextsGoOnlyInPairs) {
  struct Case {
    std::string keys;
    std::u16string onText, onUrl, offText, offUrl;
  } cases[] = {
      {"MenuTurnOnAlertsText=On\r\n", u"(null)", u"(null)", u"(null)", u"(null)"},
      {"MenuTurnOnAlertsText=On\r\nMenuTurnOnAlertsURL=u1\r\n", u"On", u"u1", u"(null)", u"(null)"},
      {"MenuTurnOffAlertsURL=u2\r\nMenuTurnOnAlertsURL=u1\r\n", u"(null)", u"(null)", u"(null)",
       u"(null)"},
      {"MenuTurnOffAlertsText=Off\r\nMenuTurnOffAlertsURL=\r\n", u"(null)", u"(null)", u"Off", u""},
  };
  for (const Case& c : cases) {
    SysTrayTextRecord record = Build(c.keys);
    EXPECT_EQ(TextOf(record.menuTurnOnAlertsText), c.onText) << c.keys;
    EXPECT_EQ(TextOf(record.menuTurnOnAlertsUrl), c.onUrl) << c.keys;
    EXPECT_EQ(TextOf(record.menuTurnOffAlertsText), c.offText) << c.keys;
    EXPECT_EQ(TextOf(record.menuTurnOffAlertsUrl), c.offUrl) << c.keys;
  }
}

// A server that sends SYSTRAY_TEXT again and again makes the client hold each
// distinct text once, and no new one beyond the limit; the texts given out stay.
TEST(KeptTrayTextsTest, IdenticalTextsAreKeptOnceAndNewOnesStopAtTheLimit) {
  // The limit counts terminators: "abc" takes 4 of the 6 units, "de" would need 3 and is refused,
  // and "d" needs 2 and fills the store exactly.
  KeptTrayTexts kept(6 * sizeof(char16_t));
  const char16_t* first = kept.Keep("abc");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(kept.Keep("abc"), first);
  EXPECT_EQ(kept.bytes(), 4 * sizeof(char16_t));
  EXPECT_EQ(kept.Keep("de"), nullptr) << "a new text beyond the limit was kept";
  const char16_t* second = kept.Keep("d");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(kept.bytes(), 6 * sizeof(char16_t));
  // With the store full, a text it already holds still succeeds, since it takes no new room.
  EXPECT_EQ(kept.Keep("abc"), first);
  EXPECT_EQ(std::u16string(first), u"abc");
  EXPECT_EQ(std::u16string(second), u"d");
}

TEST(KeptTrayTextsTest, AFieldWhoseTextCannotBeKeptIsAbsent) {
  OwnedBlockBuffer block =
      testing::BlockFromText("HoverText=kept\r\nMenuExit=not kept at all\r\n\r\n");
  ASSERT_NE(block, nullptr);
  // "kept" takes 5 of the 8 units, and the 16 for the menu text no longer fit. The default "&Yup"
  // would need 5 as well but is still there, so defaults do not count against the limit.
  KeptTrayTexts kept(8 * sizeof(char16_t));
  SysTrayTextRecord record;
  BuildSysTrayText(*block, &kept, &record);
  EXPECT_EQ(TextOf(record.hoverText), u"kept");
  EXPECT_EQ(record.menuExit, nullptr);
  EXPECT_EQ(TextOf(record.okButtonText), u"&Yup");
}

// The cases fit one rule: if has is true, the dialog is offered after a start that was not
// automatic, or after an automatic one that replaced an instance while uiEnabled is 0.
TEST(SysTrayDecisionTest, StartupDialog) {
  struct Case {
    bool has, startedAuto, replaced;
    uint32_t uiEnabled;
    bool offer;
  } cases[] = {
      {true, false, false, 1, true},   {true, false, false, 0, true}, {true, true, false, 0, false},
      {true, true, false, 1, false},   {true, true, true, 0, true},   {true, true, true, 1, false},
      {false, false, false, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShouldOfferStartupDialog(c.has, c.startedAuto, c.replaced, c.uiEnabled), c.offer)
        << c.has << c.startedAuto << c.replaced << c.uiEnabled;
  }
}

// With has true, the cases initialise the UI when it has a handle, uiEnabled is 1 or the answer is
// 1. The uiEnabled used is the one from before the answer is stored. An answer is stored only if
// it is 0 or 1 and differs from uiEnabled.
TEST(SysTrayDecisionTest, InitAndStoredAnswer) {
  struct Case {
    bool has;
    intptr_t uiHandle;
    uint32_t uiEnabled;
    int answer;
    bool init, store;
  } cases[] = {
      // "/auto", no instance replaced, alerts off, UI not initialised: unloaded.
      {true, 0, 0, -1, false, false},
      {true, 0, 1, 0, true, true},  // the answer 0 is stored and the UI still initialised
      {true, 0, 0, 1, true, true},
      {true, 0, 1, 1, true, false},
      {true, 5, 0, -1, true, false},  // a later SYSTRAY_TEXT while initialised
      {true, 0, 0, 2, false, false},  // no choice
      {false, 5, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShouldInitAlertUi(c.has, c.uiHandle, c.uiEnabled, c.answer), c.init)
        << c.uiHandle << " " << c.uiEnabled << " " << c.answer;
    EXPECT_EQ(ShouldStoreAnswer(c.answer, c.uiEnabled), c.store) << c.uiEnabled << " " << c.answer;
  }
}

}  // namespace
}  // namespace pelorin

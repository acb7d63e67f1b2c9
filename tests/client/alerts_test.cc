#include "client/app/alerts.h"
#include "client/protocol/alert_block.h"
#include "client/protocol/framing.h"
#include "client/ui/alert_queue.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/ui/alert_ui_binding.h"
#include "client/base/allocation.h"
#include "client/base/process_state.h"
#include "tests/client/scripted_ops.h"

namespace pelorin {
namespace {

using testing::ClientTest;
using testing::CurrentScript;
using testing::kTestSocket;
using testing::RecordedUi;
using testing::ShownAlert;

class AlertTest : public ClientTest {
 protected:
  // One ALERT message held whole in the line buffer: header, key lines, empty line.
  int Receive(const std::string& argument, const std::string& keyLines,
              const std::string& after = "") {
    std::string text = "ALERT " + argument + "\r\n" + keyLines + "\r\n" + after;
    std::memcpy(line_, text.data(), text.size());
    int count = static_cast<int>(text.size());
    int afterHeader = FindLineEnd(line_, count);
    return RecvAlert(kTestSocket, line_, kLineBufferSize, count, 6, afterHeader);
  }

  int Show(int id, const std::string& driver) {
    std::string keys = "Id=" + std::to_string(id) + "\r\n";
    if (!driver.empty()) keys += "DriverName=" + driver + "\r\n";
    return Receive("SHOW", keys);
  }

  static void CompleteWith(const std::string& bytes) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() + 1]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    CompleteIconRequest(std::move(copy), static_cast<uint32_t>(bytes.size()));
  }

  static std::vector<int32_t> ShownIds() {
    std::vector<int32_t> ids;
    for (const ShownAlert& shown : RecordedUi().shown)
      ids.push_back(shown.id);
    return ids;
  }

  static int Waiting() { return Alerts().waitQueue.count; }

  char line_[kLineBufferSize];
};

// A record decoded from its keys, as the module sees it.
class AlertRecordTest : public ClientTest {
 protected:
  AlertRecord* Parse(const std::string& keyLines) {
    std::string text = "ALERT SHOW\r\n" + keyLines + "\r\n";
    char line[kLineBufferSize];
    std::memcpy(line, text.data(), text.size());
    int count = static_cast<int>(text.size());
    OwnedBlockBuffer block;
    EXPECT_EQ(RecvBlock(kTestSocket, line, count, FindLineEnd(line, count), &block), 0);
    record_ = NewAlertRecord();
    record_->blockBuffer = block.release();
    ParseAlertBlock(record_.get());
    return record_.get();
  }
  void TearDown() override {
    record_.reset();
    ClientTest::TearDown();
  }
  OwnedAlertRecord record_;
};

TEST_F(AlertTest, OnlyAnIdLine) {
  EXPECT_EQ(Receive("SHOW", "Id=7\r\n"), 0);
  ASSERT_EQ(RecordedUi().shown.size(), 1u);
  const ShownAlert& shown = RecordedUi().shown[0];
  EXPECT_EQ(shown.id, 7);
  EXPECT_EQ(shown.severity, 0);
  EXPECT_EQ(shown.isError + shown.popUp + shown.sysTray, 0);
  EXPECT_FALSE(shown.hasDriverName);
  EXPECT_EQ(shown.printerName, u"(null)");
  EXPECT_EQ(shown.iconLength, 0);
  EXPECT_TRUE(CurrentScript().iconRequests.empty());
}

TEST_F(AlertRecordTest, SeverityNotifyByAndId) {
  struct Case {
    std::string keys;
    int32_t severity;
    int isError, popUp, sysTray;
    int32_t id;
  } cases[] = {
      {"Severity=WARNING\r\n", 1, 0, 0, 0, 0},
      {"Severity=ERROR\r\n", 0, 1, 0, 0, 0},
      {"Severity=NOTIFICATION\r\n", 2, 0, 0, 0, 0},
      {"Severity=FATAL\r\n", -1, 0, 0, 0, 0},
      {"Severity=ERRORS\r\n", 0, 1, 0, 0, 0},  // value words match by prefix
      {"Severity=ERROR\r\nSeverity=WARNING\r\n", 1, 0, 0, 0, 0},
      {"SeverityText=ERROR\r\n", 0, 0, 0, 0, 0},
      {"NotifyBy=POP-UP\r\nNotifyBy=SYSTRAY\r\n", 0, 0, 1, 1, 0},
      {"NotifyBy=POP-UP_SYSTRAY\r\n", 0, 0, 1, 1, 0},
      {"NotifyBy=TASKBAR-ICON\r\n", 0, 0, 0, 1, 0},
      {"NotifyBy=POP-UP\r\nNotifyBy=NONE\r\n", 0, 0, 1, 0, 0},
      {"Id=12abc\r\n", 0, 0, 0, 0, 12},
      {"Id=abc\r\n", 0, 0, 0, 0, 0},
      {"Id=  -5\r\n", 0, 0, 0, 0, -5},
      {"Id=3\r\nId=+4\r\n", 0, 0, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SetUp();
    AlertRecord* record = Parse(c.keys);
    EXPECT_EQ(record->severity, c.severity) << c.keys;
    EXPECT_EQ(record->isError, c.isError) << c.keys;
    EXPECT_EQ(record->popUp, c.popUp) << c.keys;
    EXPECT_EQ(record->sysTray, c.sysTray) << c.keys;
    EXPECT_EQ(record->alertId, c.id) << c.keys;
    TearDown();
    record_ = nullptr;
  }
}

TEST_F(AlertRecordTest, TextsDecodedLaterLineReplaces) {
  AlertRecord* record = Parse(
      "PrinterName=first\r\nPrinterName=Caf\xC3\xA9\r\nHelpURL=u\r\nHelpURLText=t\r\n"
      "SeverityText=s\r\nCaption=\r\nOrderSuppliesURLText=o\r\nBogus=1\r\n");
  using testing::TextOf;
  EXPECT_EQ(TextOf(record->printerName), u"Caf\u00E9");
  EXPECT_EQ(TextOf(record->helpUrl), u"u");
  EXPECT_EQ(TextOf(record->helpUrlText), u"t");
  EXPECT_EQ(TextOf(record->severityText), u"s");
  EXPECT_EQ(TextOf(record->caption), u"");
  EXPECT_EQ(TextOf(record->orderSuppliesUrlText), u"o");
  EXPECT_EQ(TextOf(record->orderSuppliesUrl), u"(null)");
  EXPECT_EQ(TextOf(record->driverName), u"(null)");
  EXPECT_EQ(record->severity, 0);
}

TEST_F(AlertTest, ArgumentsLeftoverAndNoMemory) {
  EXPECT_EQ(Receive("FOO", "Id=1\r\n"), kErrAlertArgument);
  EXPECT_EQ(Receive("SHOW", "Id=2\r\n", "QUIT\r\n"), 6);
  EXPECT_EQ(std::string(line_, 6), "QUIT\r\n");
  FailAllocationsForTesting(0, 1);
  EXPECT_EQ(Receive("SHOW", "Id=3\r\n"), kErrAlertNoMemory);
  EXPECT_EQ(ShownIds(), std::vector<int32_t>{2});
}

TEST_F(AlertTest, NotShownWhileTheUiIsNotInitialised) {
  GetAlertUi().uiHandle = 0;
  EXPECT_EQ(Show(1, "A"), 0);
  EXPECT_EQ(Receive("RETRACT", "Id=1\r\n"), 0);
  EXPECT_TRUE(RecordedUi().shown.empty());
  EXPECT_TRUE(RecordedUi().retracted.empty());
  EXPECT_TRUE(CurrentScript().iconRequests.empty());
  EXPECT_EQ(Waiting(), 0);
}

TEST_F(AlertTest, AlertsWaitForTheirIcon) {
  EXPECT_EQ(Show(1, "A"), 0);
  EXPECT_EQ(Show(2, "A"), 0);
  EXPECT_EQ(CurrentScript().iconRequests, std::vector<std::u16string>{u"A"});
  EXPECT_TRUE(RecordedUi().shown.empty());
  EXPECT_EQ(Waiting(), 2);

  CompleteWith("BMP");
  FlushWaitingAlerts();
  EXPECT_EQ(ShownIds(), (std::vector<int32_t>{1, 2}));
  for (const ShownAlert& shown : RecordedUi().shown) {
    EXPECT_EQ(shown.icon, "BMP");
    EXPECT_EQ(shown.iconLength, 3);
  }
  EXPECT_EQ(Waiting(), 0);

  // Cached now: shown at once.
  EXPECT_EQ(Show(3, "A"), 0);
  EXPECT_EQ(RecordedUi().shown.back().icon, "BMP");
  EXPECT_EQ(CurrentScript().iconRequests.size(), 1u);
}

// Icons of ever new drivers: the cache stays within its bytes, dropping the icon
// used least recently (asked for again when needed), never one still asked for.
TEST_F(AlertTest, TheIconCacheStaysWithinItsBytesDroppingTheLeastRecentlyUsed) {
  const std::string icon(kIconCacheBytes / 4, 'i');  // three fit with their names
  IconCache& cache = Alerts().iconCache;
  for (char digit : {'0', '1', '2'}) {
    Show(digit - '0', std::string("D") + digit);
    CompleteWith(icon);
    FlushWaitingAlerts();
  }
  // D0 was used last: D1 goes first.
  Show(10, "D0");
  EXPECT_EQ(RecordedUi().shown.back().iconLength, static_cast<int32_t>(icon.size()));
  Show(11, "D3");
  CompleteWith(icon);
  FlushWaitingAlerts();
  EXPECT_LE(cache.bytes, kIconCacheBytes);
  EXPECT_EQ(LookupIcon(u"D1"), nullptr);
  ASSERT_NE(LookupIcon(u"D0"), nullptr);
  EXPECT_NE(LookupIcon(u"D0")->iconBytes, nullptr);
  ASSERT_NE(LookupIcon(u"D3"), nullptr);
  EXPECT_NE(LookupIcon(u"D3")->iconBytes, nullptr);
  const size_t requests = CurrentScript().iconRequests.size();
  Show(12, "D1");
  EXPECT_EQ(CurrentScript().iconRequests.size(), requests + 1) << "a dropped icon is asked again";

  // One larger than the whole cache is not kept: shown without it.
  Show(13, "Huge");
  CompleteWith(std::string(kIconCacheBytes + 1, 'h'));
  FlushWaitingAlerts();
  EXPECT_EQ(RecordedUi().shown.back().id, 13);
  EXPECT_EQ(RecordedUi().shown.back().iconLength, 0);
  EXPECT_LE(cache.bytes, kIconCacheBytes);
}

TEST_F(AlertTest, RepliesMatchRequestsByOrder) {
  Show(1, "A");
  Show(2, "B");
  EXPECT_EQ(CurrentScript().iconRequests, (std::vector<std::u16string>{u"A", u"B"}));
  CompleteWith("aa");
  FlushWaitingAlerts();
  ASSERT_EQ(RecordedUi().shown.size(), 2u);
  EXPECT_EQ(RecordedUi().shown[0].icon, "aa");
  // The flush also shows the alert that waits for B, without its icon.
  EXPECT_EQ(RecordedUi().shown[1].id, 2);
  EXPECT_EQ(RecordedUi().shown[1].iconLength, 0);
  CompleteWith("bbb");
  Show(3, "B");
  EXPECT_EQ(RecordedUi().shown.back().icon, "bbb");
  EXPECT_EQ(CurrentScript().iconRequests.size(), 2u);
}

TEST_F(AlertTest, SeventhWaitingAlertShowsTheOldest) {
  for (int id = 1; id <= 6; ++id)
    Show(id, "A");
  EXPECT_EQ(Waiting(), 6);
  EXPECT_TRUE(RecordedUi().shown.empty());
  Show(7, "A");
  EXPECT_EQ(ShownIds(), std::vector<int32_t>{1});
  EXPECT_EQ(RecordedUi().shown[0].iconLength, 0);
  EXPECT_EQ(Waiting(), 6);
  FlushWaitingAlerts();
  EXPECT_EQ(ShownIds(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(AlertTest, RetractLeavesAWaitingAlertWaiting) {
  Show(1, "A");
  EXPECT_EQ(Receive("RETRACT", "Id=1\r\nDriverName=A\r\n"), 0);
  EXPECT_EQ(RecordedUi().retracted, std::vector<int32_t>{1});
  EXPECT_EQ(Waiting(), 1);
  FlushWaitingAlerts();
  EXPECT_EQ(ShownIds(), std::vector<int32_t>{1});
}

TEST_F(AlertTest, WithoutDriverNameShownAtOnce) {
  Show(1, "A");
  CompleteWith("BMP");
  FlushWaitingAlerts();
  Show(2, "");
  ASSERT_EQ(RecordedUi().shown.size(), 2u);
  EXPECT_EQ(RecordedUi().shown[1].iconLength, 0);
  EXPECT_EQ(CurrentScript().iconRequests.size(), 1u);
}

TEST_F(AlertTest, FailedIconRequestDoesNotHoldTheAlert) {
  CurrentScript().sendResult = 73;
  Show(1, "A");
  EXPECT_EQ(ShownIds(), std::vector<int32_t>{1});
  EXPECT_EQ(LookupIcon(u"A"), nullptr);
  EXPECT_EQ(Waiting(), 0);

  CurrentScript().sendResult = 0;
  AlertRecord record{};
  record.driverName = reinterpret_cast<const pl_char16*>(u"B");
  FailAllocationsForTesting(0, 1);
  EXPECT_EQ(ResolveIcon(kTestSocket, &record), -1);
  EXPECT_EQ(LookupIcon(u"B"), nullptr);
}

TEST_F(AlertTest, BinaryWithNothingOutstandingChangesNothing) {
  Show(1, "A");
  CompleteWith("BMP");
  CompleteWith("other");
  IconEntry* entry = LookupIcon(u"A");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->iconLength, 3u);
  EXPECT_EQ(std::memcmp(entry->iconBytes.get(), "BMP", 3), 0);
  EXPECT_EQ(entry->next, nullptr);
}

TEST_F(AlertTest, RequestNumbersSkipZero) {
  Alerts().iconCache.iconRequestCounter = 0xFFFFFFFFu;
  Show(1, "A");
  EXPECT_EQ(Alerts().iconCache.iconRequestCounter, 1u);
  Show(2, "B");
  EXPECT_EQ(LookupIcon(u"A")->requestNumber, 0xFFFFFFFFu);
  EXPECT_EQ(LookupIcon(u"B")->requestNumber, 1u);
  // The smallest outstanding number counts as the oldest.
  CompleteWith("x");
  EXPECT_EQ(LookupIcon(u"B")->requestNumber, 0u);
  EXPECT_EQ(LookupIcon(u"A")->requestNumber, 0xFFFFFFFFu);
}

class IconCacheTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // Front to back: A, B, C, D, all complete.
    for (const char16_t* name : {u"D", u"C", u"B", u"A"}) {
      auto entry = std::make_unique<IconEntry>();
      size_t length = std::char_traits<char16_t>::length(name);
      entry->driverName.reset(new char16_t[length + 1]);
      std::char_traits<char16_t>::copy(entry->driverName.get(), name, length + 1);
      entry->next = std::move(Alerts().iconCache.front);
      Alerts().iconCache.front = std::move(entry);
    }
  }
  static std::u16string Order() {
    std::u16string order;
    for (IconEntry* e = Alerts().iconCache.front.get(); e != nullptr; e = e->next.get()) {
      order += e->driverName.get();
    }
    return order;
  }
  static uint32_t AgeOf(const char16_t* name) {
    for (IconEntry* e = Alerts().iconCache.front.get(); e != nullptr; e = e->next.get()) {
      if (std::u16string(e->driverName.get()) == name) return e->age;
    }
    return 999;
  }
};

TEST_F(IconCacheTest, FoundBehindALongUnfoundEntryMovesToFront) {
  struct Step {
    const char16_t* lookup;
    std::u16string order;
  } steps[] = {
      {u"D", u"ABCD"}, {u"D", u"ABCD"},
      {u"D", u"ABCD"}, {u"D", u"DABC"},  // C went unfound 4 lookups longer than D
      {u"A", u"DABC"},                   // D before it is younger
      {u"C", u"DABC"},                   // B before it went unfound only one lookup longer
  };
  for (const Step& step : steps) {
    IconEntry* entry = LookupIcon(step.lookup);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->driverName.get()), step.lookup);
    EXPECT_EQ(entry->age, 0u);
    EXPECT_EQ(Order(), step.order) << std::string(step.order.begin(), step.order.end());
  }
  EXPECT_EQ(AgeOf(u"D"), 2u);
  EXPECT_EQ(AgeOf(u"A"), 1u);
  EXPECT_EQ(AgeOf(u"B"), 5u);
  EXPECT_EQ(LookupIcon(u"X"), nullptr);
  EXPECT_EQ(LookupIcon(u"a"), nullptr);  // names compare exactly
}

}  // namespace
}  // namespace pelorin

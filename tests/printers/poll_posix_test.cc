// The ENUM pass and the poll thread on the spool directory.
#include <string>

#include "client/printers/printer_poll.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "tests/printers/printers_fixture_posix.h"
#include "tests/printers/socket_pair.h"
#include "platform/wait.h"

namespace {

class PollTest : public PrintersTest {
 protected:
  // A poll every 50 ms, for the tests that wait on the polls' counts and the list
  // event rather than on the interval; PollStartedByThePassComparesWithItsList
  // keeps the real second.
  static void UseQuickPolls() {
    SetDword("EnumPoll", 1);
    SetDword("EnumPollMs", 50);
  }
  bool WaitListChange(uint32_t ms) {
    plat::Event event = pelorin::TheWaitSet().events[pelorin::kSlotPrinterListEvent].get();
    return event != nullptr && plat::WaitForSingleObject(event, ms) == plat::kWaitObject0;
  }
  // True when a poll begun after now is done, its change told.
  bool WaitForTheNextPoll() {
    uint32_t startedBefore = 0, done = 0;
    pelorin::PrinterPollCountsForTesting(&startedBefore, &done);
    uint64_t deadline = plat::GetTickCount() + 5000;
    while (done <= startedBefore && plat::GetTickCount() < deadline) {
      plat::Sleep(10);
      uint32_t started = 0;
      pelorin::PrinterPollCountsForTesting(&started, &done);
    }
    EXPECT_GT(done, startedBefore) << "no poll ran";
    return done > startedBefore;
  }
  // True when a poll begun after the changes made so far is done and told no
  // change.
  bool NoChangeByTheNextPoll() { return WaitForTheNextPoll() && !WaitListChange(0); }
  // True when a poll told a change. A poll between the writes of one change may
  // tell it twice: what a poll begun after that tells is taken too.
  bool ChangeTold() {
    bool told = WaitListChange(5000);
    WaitForTheNextPoll();
    WaitListChange(0);
    return told;
  }
};

TEST_F(PollTest, EnumPassSendsTheList) {
  WritePrinter("a", "Office", "IP_10.0.0.5", "attributes=0x8\n", "PS");
  WriteDefault("Office,winspool,IP_10.0.0.5");
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pelorin::ReportPrinters(pair.client()), 0);
  EXPECT_EQ(pair.Drain(),
            "ENUM DEVICE\r\nPrinterName=Office\r\nDriverName=PS\r\nPortName=10.0.0.5\r\n"
            "PortNumber=9100\r\nPortType=NETWORK\r\nisDefault=true\r\nisShared=true\r\n\r\n");
  EXPECT_NE(pelorin::TheWaitSet().threads[pelorin::kSlotPollThread], nullptr);
}

TEST_F(PollTest, NoPrintersIsNodevice) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pelorin::ReportPrinters(pair.client()), 0);
  EXPECT_EQ(pair.Drain(), "ENUM NODEVICE\r\n\r\n");
}

// A group is sent whole or not at all; the count, and NODEVICE, follow what is sent.
TEST_F(PollTest, APrinterWhoseLinesWouldNotFitIsLeftOut) {
  const std::string office =
      "ENUM DEVICE\r\nPrinterName=Office\r\nDriverName=PS\r\nPortName=10.0.0.5\r\n"
      "PortNumber=9100\r\nPortType=NETWORK\r\nisDefault=false\r\nisShared=false\r\n";
  struct Case {
    const char* what;
    std::string name, driver;
  } cases[] = {
      {"printer name", std::string(5000, 'N'), "PS"},
      {"driver name", "Wide", std::string(3990, 'D')},
  };
  for (const Case& c : cases) {
    WritePrinter("a", c.name, "LPT1:", "", c.driver);
    WritePrinter("b", "Office", "IP_10.0.0.5", "", "PS");
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pelorin::ReportPrinters(pair.client()), 0) << c.what;
    EXPECT_EQ(pair.Drain(), office + "\r\n") << c.what;

    RemovePrinter("b");
    SocketPair alone;
    ASSERT_TRUE(alone.ok());
    EXPECT_EQ(pelorin::ReportPrinters(alone.client()), 0) << c.what;
    EXPECT_EQ(alone.Drain(), "ENUM NODEVICE\r\n\r\n") << c.what;
  }
}

// A group whose send fails ends the list; the closing is still tried, and its
// code is the pass's (with no printer, NODEVICE is the closing's first line).
TEST_F(PollTest, AFailedSendEndsThePassWithTheClosingsCode) {
  WritePrinter("a", "Office", "IP_10.0.0.5");
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  plat::net::Shutdown(pair.client(), plat::net::kShutdownSend);
  EXPECT_EQ(pelorin::ReportPrinters(pair.client()), 68);
  RemovePrinter("a");
  EXPECT_EQ(pelorin::ReportPrinters(pair.client()), 69);
}

TEST_F(PollTest, EnumPollZeroStartsNoThread) {
  SetDword("EnumPoll", 0);
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pelorin::ReportPrinters(pair.client()), -131);
  EXPECT_EQ(pelorin::ReportPrinters(plat::net::kInvalidSocket), -131);
  EXPECT_EQ(pair.Drain(), "");
  EXPECT_EQ(pelorin::TheWaitSet().threads[pelorin::kSlotPollThread], nullptr);
}

TEST_F(PollTest, PollSeesSwapsAndNewPrintersButNotDrivers) {
  UseQuickPolls();
  WritePrinter("a", "First", "LPT1:");
  WritePrinter("b", "Second", "LPT2:");
  ASSERT_EQ(pelorin::ReportPrinters(plat::net::kInvalidSocket), 0);
  EXPECT_TRUE(NoChangeByTheNextPoll());

  WritePrinter("a", "First", "LPT1:", "", "Other Driver");
  EXPECT_TRUE(NoChangeByTheNextPoll());

  WritePrinter("a", "Second", "LPT2:");
  WritePrinter("b", "First", "LPT1:");
  EXPECT_TRUE(ChangeTold());

  WritePrinter("c", "Third", "LPT3:");
  EXPECT_TRUE(ChangeTold());

  WritePrinter("c", "Third", "LPT4:");
  EXPECT_TRUE(ChangeTold());
}

uint32_t LookupPolls() {
  uint32_t started = 0, done = 0, lookups = 0;
  pelorin::PrinterPollCountsForTesting(&started, &done, &lookups);
  return lookups;
}

// An unchanged list is not looked up again until its lookups are due; a change
// of the spooler's own list is looked up at once.
TEST_F(PollTest, OnlyAChangedListOrOneWhoseLookupsAreDueIsLookedUp) {
  UseQuickPolls();
  WritePrinter("a", "First", "IP_10.0.0.5");
  ASSERT_EQ(pelorin::ReportPrinters(plat::net::kInvalidSocket), 0);
  ASSERT_TRUE(NoChangeByTheNextPoll());
  uint32_t before = LookupPolls();
  ASSERT_TRUE(NoChangeByTheNextPoll());
  ASSERT_TRUE(NoChangeByTheNextPoll());
  EXPECT_EQ(LookupPolls(), before);

  WritePrinter("b", "Second", "IP_10.0.0.6");
  EXPECT_TRUE(ChangeTold());
  EXPECT_GT(LookupPolls(), before);

  pelorin::StopPrinterPoll();
  pelorin::TheWaitSet().threads[pelorin::kSlotPollThread] = nullptr;
  SetDword("PortLookupMs", 1);
  ASSERT_EQ(pelorin::ReportPrinters(plat::net::kInvalidSocket), 0);
  ASSERT_TRUE(NoChangeByTheNextPoll());
  before = LookupPolls();
  ASSERT_TRUE(NoChangeByTheNextPoll());
  ASSERT_TRUE(NoChangeByTheNextPoll());
  EXPECT_GE(LookupPolls(), before + 2);
}

// Started by a connected pass, the poll compares with the list that pass sent.
TEST_F(PollTest, PollStartedByThePassComparesWithItsList) {
  SetDword("EnumPoll", 1);
  WritePrinter("a", "First", "LPT1:");
  WritePrinter("b", "Second", "LPT2:");
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  ASSERT_EQ(pelorin::ReportPrinters(pair.client()), 0);
  EXPECT_TRUE(NoChangeByTheNextPoll());
  RemovePrinter("b");
  EXPECT_TRUE(WaitListChange(5000));
}

// A list that cannot be built counts as empty: a change from a baseline with
// printers, and another once it builds again; the ENUM pass then sends it anew.
TEST_F(PollTest, ListThatFailsToBuildIsAChange) {
  UseQuickPolls();
  WritePrinter("a", "Only", "LPT1:");
  ASSERT_EQ(pelorin::ReportPrinters(plat::net::kInvalidSocket), 0);
  // The baseline is built and one poll found nothing new.
  ASSERT_TRUE(NoChangeByTheNextPoll());
  plat::spool::ForceInsufficientBufferForTesting(4);
  EXPECT_TRUE(WaitListChange(5000));
  EXPECT_TRUE(WaitListChange(5000));
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pelorin::ReportPrinters(pair.client()), 0);
  EXPECT_NE(pair.Drain().find("ENUM DEVICE\r\nPrinterName=Only\r\n"), std::string::npos);
}

TEST_F(PollTest, StopAndStartAgain) {
  SetDword("EnumPoll", 1);
  ASSERT_EQ(pelorin::ReportPrinters(plat::net::kInvalidSocket), 0);
  plat::Thread first = pelorin::TheWaitSet().threads[pelorin::kSlotPollThread];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pelorin::ReportPrinters(plat::net::kInvalidSocket), 0);
  EXPECT_EQ(pelorin::TheWaitSet().threads[pelorin::kSlotPollThread], first);
  pelorin::StopPrinterPoll();
  pelorin::TheWaitSet().threads[pelorin::kSlotPollThread] = nullptr;
  EXPECT_EQ(pelorin::ReportPrinters(plat::net::kInvalidSocket), 0);
  EXPECT_NE(pelorin::TheWaitSet().threads[pelorin::kSlotPollThread], nullptr);
}

}  // namespace

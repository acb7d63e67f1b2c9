// The QUEUE pass and the spooler change watcher on the spool directory: states
// at registration, announced changes and their hand-over, the pending change,
// the 9x family's job events and re-reads, and many printers.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "client/app/printer_reports.h"
#include "client/base/allocation.h"
#include "client/printers/queue_watcher.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/testing/spooler_for_testing.h"
#include "tests/printers/printers_fixture_posix.h"
#include "tests/printers/socket_pair.h"
#include "platform/wait.h"

namespace {

using pelorin::QueueRecord;

// (state word, printer name) of each QUEUE message in the bytes.
std::vector<std::pair<std::string, std::string>> QueueMessages(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> messages;
  size_t at = 0;
  while ((at = bytes.find("QUEUE ", at)) != std::string::npos) {
    size_t wordEnd = bytes.find("\r\n", at);
    size_t name = bytes.find("PrinterName=", wordEnd) + 12;
    size_t nameEnd = bytes.find("\r\n", name);
    messages.emplace_back(bytes.substr(at + 6, wordEnd - at - 6),
                          bytes.substr(name, nameEnd - name));
    at = nameEnd;
  }
  return messages;
}

using Messages = std::vector<std::pair<std::string, std::string>>;

class QueueTest : public PrintersTest {
 protected:
  // One connected QUEUE pass: its result and the messages it sent.
  Messages Pass(int* result) {
    SocketPair pair;
    EXPECT_TRUE(pair.ok());
    *result = pelorin::ReportQueues(pair.client(), nullptr);
    return QueueMessages(pair.Drain());
  }
  bool WaitQueueChange(uint32_t ms) {
    plat::Event event = pelorin::TheWaitSet().events[pelorin::kSlotQueueChangeEvent].get();
    return event != nullptr && plat::WaitForSingleObject(event, ms) == plat::kWaitObject0;
  }
  // Waits until the watcher has served a wake of a printer's handle after the
  // count given: true when it told no change.
  bool ServedWithoutChange(uint32_t wakesBefore) {
    uint64_t deadline = plat::GetTickCount() + 5000;
    while (pelorin::QueueWatcherWakesForTesting() == wakesBefore && plat::GetTickCount() < deadline)
      plat::Sleep(10);
    bool served = pelorin::QueueWatcherWakesForTesting() != wakesBefore;
    EXPECT_TRUE(served) << "no wake was served";
    return served && !WaitQueueChange(0);
  }
  // Sets the printer's event: true when the wake it makes tells no change.
  bool WakeChangesNothing(plat::Event printerEvent) {
    uint32_t before = pelorin::QueueWatcherWakesForTesting();
    plat::SetEvent(printerEvent);
    return ServedWithoutChange(before);
  }
  // What the watcher keeps of the printer; no names when it is not watched.
  QueueRecord Kept(const char16_t* name) {
    const pelorin::WatchEntry* entry = pelorin::FindWatchEntry(name);
    return entry != nullptr ? pelorin::WatchedRecord(*entry) : QueueRecord{};
  }
  std::string Status(const std::string& name, const std::string& extra) {
    return name + ":" + extra;
  }
};

TEST_F(QueueTest, StatesAtRegistration) {
  WritePrinter("a", "Paused", "LPT1:", "status=0x1\njobs=2\n");
  WritePrinter("b", "PausedPrinting", "LPT1:", "status=0x401\n");
  WritePrinter("c", "OneJob", "LPT1:", "jobs=1\n");
  WritePrinter("d", "Idle", "LPT1:");
  WritePrinter("e", "Unreadable", "LPT1:", "status=0x400\ngetprinter=fail\n");
  int result = -1;
  Messages sent = Pass(&result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sent, (Messages{{"PAUSED", "Paused"},
                            {"PRINTING", "PausedPrinting"},
                            {"PRINTING", "OneJob"},
                            {"IDLE", "Idle"},
                            {"IDLE", "Unreadable"}}));
  EXPECT_EQ(pelorin::QueueWatcher().table.count, 5u);
  // A second pass registers nothing new and gives the known states.
  sent = Pass(&result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sent.size(), 5u);
  EXPECT_EQ(pelorin::QueueWatcher().table.count, 5u);
}

// Past the first sizes of the table and of its name index, every printer is
// still found again by its name.
TEST_F(QueueTest, ManyPrintersAreRegisteredOnce) {
  for (int i = 0; i < 70; ++i)
    WritePrinter("p" + std::to_string(i), "Printer " + std::to_string(i), "LPT1:");
  int result = -1;
  EXPECT_EQ(Pass(&result).size(), 70u);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Pass(&result).size(), 70u);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(pelorin::QueueWatcher().table.count, 70u);
  for (int i = 0; i < 70; ++i) {
    std::string name = "Printer " + std::to_string(i);
    EXPECT_EQ(Utf8(Kept(pelorin::Utf8ToUtf16(name.c_str()).get()).printerName), name);
  }
  EXPECT_EQ(pelorin::FindWatchEntry(u"Printer 70"), nullptr);
}

// The entry gives back each name the record had, and null for one it lacked.
TEST_F(QueueTest, EntryKeepsTheNamesTheRecordHad) {
  struct Case {
    const char16_t *name, *driver, *port;
  } cases[] = {
      {u"Both", u"Driver", u"LPT1:"},
      {u"NoDriver", nullptr, u"LPT1:"},
      {u"NoPort", u"Driver", nullptr},
      {u"Neither", nullptr, nullptr},
      {u"Empty", u"", u""},
      // Two- and three-byte characters and a surrogate pair, kept as UTF-8.
      {u"Drucker \u00e9\u4e2d", u"Tr\u00e9iber \U0001F5A8", u"\u00fc:"},
  };
  for (const Case& c : cases)
    WritePrinter(Utf8(c.name), Utf8(c.name), "LPT1:");
  // Without a connection the pass only starts the watcher.
  ASSERT_EQ(pelorin::ReportQueues(plat::net::kInvalidSocket, nullptr), 0);
  for (const Case& c : cases) {
    QueueRecord record{c.name, c.driver, c.port, pelorin::kQueueIdle};
    ASSERT_EQ(pelorin::WatchPrinter(&record), 1) << Utf8(c.name);
  }
  for (const Case& c : cases) {
    QueueRecord kept = Kept(c.name);
    EXPECT_TRUE(pelorin::Utf16Equal(kept.printerName, c.name)) << Utf8(c.name);
    EXPECT_TRUE(pelorin::Utf16Equal(kept.driverName, c.driver)) << Utf8(c.name);
    EXPECT_TRUE(pelorin::Utf16Equal(kept.portName, c.port)) << Utf8(c.name);
  }
}

// Each allocation of a registration that grows the table fails in turn: the
// printer is not watched and the table stays as it was, until one succeeds.
// The 17th printer grows the entries (after its own entry), the 25th the index.
TEST_F(QueueTest, RegistrationWithoutMemoryLeavesTheTableAsItWas) {
  std::vector<pelorin::Utf16Text> names;
  for (int i = 0; i < 25; ++i) {
    std::string name = "P" + std::to_string(i);
    WritePrinter(name, name, "LPT1:");
    names.push_back(pelorin::Utf8ToUtf16(name.c_str()));
  }
  auto watch = [&](int i) {
    QueueRecord record{names[i].get(), u"Driver", u"LPT1:", pelorin::kQueueIdle};
    return pelorin::WatchPrinter(&record);
  };
  ASSERT_EQ(pelorin::ReportQueues(plat::net::kInvalidSocket, nullptr), 0);
  for (int i = 0; i < 25; ++i) {
    if (i != 16 && i != 24) {
      ASSERT_EQ(watch(i), 1);
      continue;
    }
    int failed = 0;
    for (int skip = 0; skip < 10; ++skip) {
      pelorin::FailAllocationsForTesting(skip, 1);
      int watched = watch(i);
      pelorin::ResetAllocationFailuresForTesting();
      if (watched == 1) break;
      ++failed;
      EXPECT_EQ(pelorin::QueueWatcher().table.count, static_cast<uint32_t>(i));
      EXPECT_EQ(pelorin::FindWatchEntry(names[i].get()), nullptr);
    }
    EXPECT_EQ(failed, 2) << i;
  }
  EXPECT_EQ(pelorin::QueueWatcher().table.count, 25u);
  for (const pelorin::Utf16Text& name : names)
    EXPECT_EQ(Utf8(Kept(name.get()).printerName), Utf8(name.get()));
}

// A record larger than the first read's buffer is read again at its size.
TEST_F(QueueTest, LargeRecordGivesItsState) {
  WritePrinter("a", "Big", "LPT1:", "status=0x400\n", std::string(2000, 'd'));
  int result = -1;
  EXPECT_EQ(Pass(&result), (Messages{{"PRINTING", "Big"}}));
  EXPECT_EQ(result, 0);
}

TEST_F(QueueTest, WithoutConnectionOnlyTheWatcherStarts) {
  WritePrinter("a", "A", "LPT1:");
  EXPECT_EQ(pelorin::ReportQueues(plat::net::kInvalidSocket, nullptr), 0);
  EXPECT_TRUE(pelorin::TheWaitSet().events[pelorin::kSlotQueueChangeEvent]);
  EXPECT_NE(pelorin::TheWaitSet().threads[pelorin::kSlotQueueWatcherThread], nullptr);
  EXPECT_EQ(pelorin::QueueWatcher().table.count, 0u);
}

TEST_F(QueueTest, PrinterThatCannotBeOpenedEndsThePass) {
  WritePrinter("a", "A", "LPT1:");
  WritePrinter("b", "B", "LPT1:", "open=fail\n");
  WritePrinter("c", "C", "LPT1:");
  int result = -1;
  Messages sent = Pass(&result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(sent, (Messages{{"IDLE", "A"}}));
}

// A printer whose names cannot be converted is left out, as in ENUM, and the
// pass goes on: among the allocations of a pass, one fails where the second
// printer's QUEUE is made.
TEST_F(QueueTest, NamesThatCannotBeConvertedLeaveThatPrinterOut) {
  WritePrinter("a", "A", "LPT1:");
  WritePrinter("b", "B", "LPT1:");
  WritePrinter("c", "C", "LPT1:");
  bool seen = false;
  for (int skip = 0; skip < 400 && !seen; ++skip) {
    pelorin::FailAllocationsForTesting(skip, 1);
    int result = -1;
    Messages sent = Pass(&result);
    pelorin::ResetAllocationFailuresForTesting();
    seen = result == 0 && sent == Messages{{"IDLE", "A"}, {"IDLE", "C"}};
  }
  EXPECT_TRUE(seen);
}

TEST_F(QueueTest, NotificationThatFailsEndsThePass) {
  WritePrinter("a", "A", "LPT1:", "notify=fail\n");
  int result = -1;
  EXPECT_TRUE(Pass(&result).empty());
  EXPECT_EQ(result, 1);
}

TEST_F(QueueTest, ChangeIsAnnouncedOnceAndTaken) {
  WritePrinter("a", "A", "LPT1:");
  WritePrinter("b", "B", "LPT1:");
  int result = -1;
  Pass(&result);
  ASSERT_EQ(result, 0);
  // Another printer's file changing leaves A's state as it was.
  uint32_t wakes = pelorin::QueueWatcherWakesForTesting();
  WritePrinter("b", "B", "LPT1:", "", "New Driver");
  EXPECT_TRUE(ServedWithoutChange(wakes));

  WritePrinter("a", "A", "LPT1:", "status=0x400\n");
  ASSERT_TRUE(WaitQueueChange(5000));
  QueueRecord taken = pelorin::TakeQueueChange();
  EXPECT_EQ(Utf8(taken.printerName), "A");
  EXPECT_EQ(Utf8(taken.driverName), "Driver");
  EXPECT_EQ(Utf8(taken.portName), "LPT1:");
  EXPECT_EQ(taken.state, pelorin::kQueuePrinting);
  EXPECT_FALSE(WaitQueueChange(500));

  // Delivered on a connection it is one QUEUE message.
  WritePrinter("a", "A", "LPT1:", "status=0x1\n");
  ASSERT_TRUE(WaitQueueChange(5000));
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pelorin::DeliverQueueChange(pair.client()), 0);
  EXPECT_EQ(QueueMessages(pair.Drain()), (Messages{{"PAUSED", "A"}}));
}

TEST_F(QueueTest, ChangeWithoutConnectionBecomesPendingAndIsSentInItsPlace) {
  WritePrinter("a", "A", "LPT1:");
  WritePrinter("b", "B", "LPT1:");
  int result = -1;
  Pass(&result);
  ASSERT_EQ(result, 0);
  WritePrinter("a", "A", "LPT1:", "jobs=3\n");
  ASSERT_TRUE(WaitQueueChange(5000));
  EXPECT_EQ(pelorin::DeliverQueueChange(plat::net::kInvalidSocket), 0);
  const QueueRecord& pending = pelorin::QueueReport().pending;
  EXPECT_EQ(Utf8(pending.printerName), "A");
  EXPECT_EQ(pending.state, pelorin::kQueuePrinting);

  // The later change replaces it; its own texts and state stand in the pass.
  pelorin::QueueReport().pending = QueueRecord{u"B", u"Pending Driver", u"9.9.9.9", 1};
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pelorin::ReportQueues(pair.client(), nullptr), 0);
  std::string bytes = pair.Drain();
  EXPECT_EQ(QueueMessages(bytes), (Messages{{"PRINTING", "A"}, {"PAUSED", "B"}}));
  EXPECT_NE(bytes.find("DriverName=Pending Driver\r\nPortName=9.9.9.9\r\n"), std::string::npos);
  EXPECT_EQ(pelorin::QueueReport().pending.printerName, nullptr);
}

TEST_F(QueueTest, PendingChangeForAGonePrinterStaysPending) {
  WritePrinter("a", "A", "LPT1:");
  pelorin::QueueReport().pending = QueueRecord{u"Gone", u"D", u"p", 2};
  int result = -1;
  EXPECT_EQ(Pass(&result), (Messages{{"IDLE", "A"}}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Utf8(pelorin::QueueReport().pending.printerName), "Gone");
  pelorin::ReleaseQueueWatcher();
  EXPECT_EQ(pelorin::QueueReport().pending.printerName, nullptr);
}

TEST_F(QueueTest, NineXJobEvents) {
  Use9x();
  WritePrinter("a", "Nine", "LPT1:");
  int result = -1;
  EXPECT_EQ(Pass(&result), (Messages{{"IDLE", "Nine"}}));
  ASSERT_EQ(result, 0);
  plat::ScopedEvent printerEventOwner(plat::NewEvent("Nine", false));
  plat::ScopedEvent openPortOwner(plat::NewEvent("TRAVEX_OpenPort", false));
  plat::ScopedEvent startDocOwner(plat::NewEvent("TRAVEX_StartDoc", false));
  plat::ScopedEvent endDocOwner(plat::NewEvent("TRAVEX_EndDoc", false));
  plat::Event printerEvent = printerEventOwner.get();
  plat::Event openPort = openPortOwner.get();
  plat::Event startDoc = startDocOwner.get();
  plat::Event endDoc = endDocOwner.get();
  ASSERT_TRUE(printerEvent && openPort && startDoc && endDoc);

  // OpenPort is taken first and changes nothing; StartDoc waits for the next wake.
  plat::SetEvent(openPort);
  plat::SetEvent(startDoc);
  EXPECT_TRUE(WakeChangesNothing(printerEvent));
  plat::SetEvent(printerEvent);
  ASSERT_TRUE(WaitQueueChange(5000));
  QueueRecord taken = pelorin::TakeQueueChange();
  EXPECT_EQ(Utf8(taken.printerName), "Nine");
  EXPECT_EQ(taken.state, pelorin::kQueuePrinting);

  // No job event within 500 ms: no change.
  EXPECT_TRUE(WakeChangesNothing(printerEvent));

  plat::SetEvent(endDoc);
  plat::SetEvent(printerEvent);
  ASSERT_TRUE(WaitQueueChange(5000));
  EXPECT_EQ(pelorin::TakeQueueChange().state, pelorin::kQueueIdle);
}

TEST_F(QueueTest, NineXRereadsTheSpoolerAfterQstatusPoll) {
  Use9x();
  SetDword("QstatusPoll", 1);
  WritePrinter("a", "Nine", "LPT1:");
  int result = -1;
  Pass(&result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(pelorin::QueueWatcher().timeoutMs, 1000u);
  WritePrinter("a", "Nine", "LPT1:", "status=0x1\n");
  ASSERT_TRUE(WaitQueueChange(5000));
  QueueRecord taken = pelorin::TakeQueueChange();
  EXPECT_EQ(Utf8(taken.printerName), "Nine");
  EXPECT_EQ(taken.state, pelorin::kQueuePaused);
}

// A printer woken again before every wait must not keep the watcher from a
// later one: each round of ready printers goes on past the one served. The 9x
// family's printer events are the test's to set; each is set, with the job
// event that makes the check a change, while the watcher waits for the test to
// take the change before.
TEST_F(QueueTest, NoPrinterWaitsBehindSteadyWakesOfAnother) {
  Use9x();
  WritePrinter("a", "Busy", "LPT1:");
  WritePrinter("b", "Quiet", "LPT1:");
  int result = -1;
  Pass(&result);
  ASSERT_EQ(result, 0);
  plat::ScopedEvent busy(plat::NewEvent("Busy", false));
  plat::ScopedEvent quiet(plat::NewEvent("Quiet", false));
  plat::ScopedEvent startDoc(plat::NewEvent("TRAVEX_StartDoc", false));
  plat::ScopedEvent endDoc(plat::NewEvent("TRAVEX_EndDoc", false));
  ASSERT_TRUE(busy && quiet && startDoc && endDoc);

  plat::SetEvent(busy.get());
  plat::SetEvent(startDoc.get());
  ASSERT_TRUE(WaitQueueChange(5000));
  plat::SetEvent(busy.get());
  plat::SetEvent(endDoc.get());
  EXPECT_EQ(Utf8(pelorin::TakeQueueChange().printerName), "Busy");
  ASSERT_TRUE(WaitQueueChange(5000));
  // Busy is idle again and set once more, beside Quiet.
  plat::SetEvent(quiet.get());
  plat::SetEvent(busy.get());
  plat::SetEvent(startDoc.get());
  EXPECT_EQ(pelorin::TakeQueueChange().state, pelorin::kQueueIdle);
  ASSERT_TRUE(WaitQueueChange(5000));
  QueueRecord taken = pelorin::TakeQueueChange();
  EXPECT_EQ(Utf8(taken.printerName), "Quiet");
  EXPECT_EQ(taken.state, pelorin::kQueuePrinting);
  // Busy's wake still to come ends at once rather than after its 500 ms.
  plat::SetEvent(endDoc.get());
}

// The PRINTERS and QUEUE passes of an opening, with the list each builds and
// the watch of every printer, read each printer file once while none changes;
// a change of one printer reads that file once more.
TEST_F(QueueTest, TheOpeningReadsEachPrinterFileOnce) {
  constexpr uint64_t kCount = 20;
  for (uint64_t i = 0; i < kCount; ++i) {
    std::string name = "P" + std::to_string(10 + i);
    WritePrinter(name, name, "LPT1:");
  }
  uint64_t start = plat::spool::PrinterFileReadsForTesting();
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pelorin::ReportPrinters(pair.client()), 0);
  EXPECT_EQ(pelorin::ReportQueues(pair.client(), nullptr), 0);
  EXPECT_EQ(QueueMessages(pair.Drain()).size(), kCount);
  EXPECT_EQ(plat::spool::PrinterFileReadsForTesting() - start, kCount);

  WritePrinter("P17", "P17", "LPT1:", "status=0x400\n");
  ASSERT_TRUE(WaitQueueChange(5000));
  EXPECT_EQ(Utf8(pelorin::TakeQueueChange().printerName), "P17");
  EXPECT_EQ(plat::spool::PrinterFileReadsForTesting() - start, kCount + 1);
}

TEST_F(QueueTest, FiveHundredPrinters) {
  constexpr int kCount = 500;
  for (int i = 0; i < kCount; ++i) {
    char file[8];
    std::snprintf(file, sizeof file, "%04d", i);
    WritePrinter(file, std::string("P") + file, "LPT1:");
  }
  int result = -1;
  Messages sent = Pass(&result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(sent.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(sent[kCount - 1], (std::pair<std::string, std::string>{"IDLE", "P0499"}));
  // Changes of the first, a middle and the last printer: each change handle is
  // in the wait list, and each change is announced once.
  const char* changed[] = {"0000", "0321", "0499"};
  for (const char* file : changed)
    WritePrinter(file, std::string("P") + file, "LPT1:", "status=0x400\n");
  std::vector<std::string> names;
  while (names.size() < 3 && WaitQueueChange(10000)) {
    QueueRecord taken = pelorin::TakeQueueChange();
    EXPECT_EQ(taken.state, pelorin::kQueuePrinting);
    names.push_back(Utf8(taken.printerName));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"P0000", "P0321", "P0499"}));
  EXPECT_FALSE(WaitQueueChange(1000));
}

}  // namespace

// The spool directory: its printer files, their knobs, the default entry and
// the change notifications.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/spooler.h"
#include "platform/testing/spooler_for_testing.h"
#include "tests/platform/spooler_records.h"
#include "tests/platform/temp_spool_dir.h"

namespace {

namespace spool = plat::spool;
namespace fs = std::filesystem;

constexpr uint32_t kFlags = kSpoolerEnumFlags;

spool::PrinterInfo2A GetPrinter(spool::PrinterHandle printer, std::vector<unsigned char>* buffer,
                                bool* ok) {
  uint32_t needed = 0;
  spool::GetPrinterAnsi(printer, 2, nullptr, 0, &needed);
  buffer->assign(needed, 0);
  *ok = needed != 0 && spool::GetPrinterAnsi(printer, 2, buffer->data(), needed, &needed);
  spool::PrinterInfo2A info{};
  if (*ok) std::memcpy(&info, buffer->data(), sizeof info);
  return info;
}

class SpoolDir : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.honoured()); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }

  spool::PrinterHandle Open(const char* name) {
    spool::PrinterHandle printer = nullptr;
    EXPECT_TRUE(spool::OpenPrinterAnsi(name, &printer)) << name;
    return printer;
  }

  TempSpoolDir dir_;
};

TEST_F(SpoolDir, PrintersComeInByteOrderOfTheirFileNamesWithTheirFields) {
  dir_.Replace(dir_.Printer("b.printer"),
               "name=Beta\r\ndriver=Beta Drv\r\nport=socket://beta:9101/\r\n"
               "attributes=12\r\nstatus=0x401\r\njobs=3\r\n");
  dir_.Replace(dir_.Printer("Z.printer"),
               "name=Zed\ndriver=Zed Drv\nport=IP_10.0.0.7\nattributes=0x8\nstatus=1024\n");
  dir_.Replace(dir_.Printer("a.printer"), "color=yes\nport=usb:\n");  // no name: skipped
  dir_.Replace(dir_.Printer("c.printer"), "name=Gamma\nunknown=1\nstatus=junk\n");
  TempSpoolDir::WriteDirect(dir_.Printer("d.printer.tmp"), "name=Half written\n");

  std::vector<unsigned char> buffer;
  auto wide = Records<spool::PrinterInfo2W>(&buffer);
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(std::u16string(wide[0].pPrinterName), u"Zed");
  EXPECT_EQ(std::u16string(wide[1].pPrinterName), u"Beta");
  EXPECT_EQ(std::u16string(wide[1].pDriverName), u"Beta Drv");
  EXPECT_EQ(std::u16string(wide[1].pPortName), u"socket://beta:9101/");
  EXPECT_EQ(std::u16string(wide[2].pPrinterName), u"Gamma");
  EXPECT_EQ(std::u16string(wide[2].pDriverName), u"");

  std::vector<unsigned char> ansiBuffer;
  auto ansi = Records<spool::PrinterInfo2A>(&ansiBuffer);
  ASSERT_EQ(ansi.size(), 3u);
  struct Expected {
    const char* name;
    const char* port;
    uint32_t attributes, status, jobs;
  } expected[] = {
      {"Zed", "IP_10.0.0.7", spool::PRINTER_ATTRIBUTE_SHARED, spool::PRINTER_STATUS_PRINTING, 0},
      {"Beta", "socket://beta:9101/", 12, 0x401, 3},
      {"Gamma", "", 0, 0, 0},
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(ansi[i].pPrinterName, expected[i].name);
    EXPECT_STREQ(ansi[i].pPortName, expected[i].port);
    EXPECT_EQ(ansi[i].Attributes, expected[i].attributes) << i;
    EXPECT_EQ(ansi[i].Status, expected[i].status) << i;
    EXPECT_EQ(ansi[i].cJobs, expected[i].jobs) << i;
    EXPECT_EQ(wide[i].Status, expected[i].status) << i;
    EXPECT_STREQ(ansi[i].pShareName, "");
  }
}

TEST_F(SpoolDir, TextsAreUtf16WideAndTheLocaleEncodingInAnsi) {
  dir_.Replace(dir_.Printer("a.printer"), "name=B\xC3\xBCro \xE2\x82\xAC\ndriver=x\n");
  dir_.Replace(dir_.Printer("b.printer"), "name=Plain\ndriver=B\xC3\xBCro\n");
  std::vector<unsigned char> buffer;
  auto wide = Records<spool::PrinterInfo2W>(&buffer);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(std::u16string(wide[0].pPrinterName), u"B\u00FCro \u20AC");

  // The C locale cannot write the first name, which would be listed as "B?ro ?"
  // and open nothing: the ANSI family leaves that printer out. Other texts take '?'.
  auto ascii = Records<spool::PrinterInfo2A>(&buffer);
  ASSERT_EQ(ascii.size(), 1u);
  EXPECT_STREQ(ascii[0].pPrinterName, "Plain");
  EXPECT_STREQ(ascii[0].pDriverName, "B?ro");
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  auto utf8 = Records<spool::PrinterInfo2A>(&buffer);
  EXPECT_STREQ(utf8[0].pPrinterName, "B\xC3\xBCro \xE2\x82\xAC");
  spool::PrinterHandle printer = Open("B\xC3\xBCro \xE2\x82\xAC");
  EXPECT_TRUE(spool::ClosePrinter(printer));
  EXPECT_TRUE(spool::OpenPrinterWide(u"B\u00FCro \u20AC", &printer));
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

// Every printer listed opens by the name listed: a name that is not valid UTF-8
// or holds a zero byte would be listed as U+FFFD or cut short, so such a printer
// is left out, by both families.
TEST_F(SpoolDir, OnlyPrintersThatOpenByTheListedNameAreListed) {
  dir_.Replace(dir_.Printer("a.printer"), "name=Bad\xFF\n");
  dir_.Replace(dir_.Printer("b.printer"), std::string("name=Cut\0Off\n", 13));
  dir_.Replace(dir_.Printer("c.printer"), "name=Good\n");
  dir_.Replace(dir_.Printer("d.printer"), "name=Half \xE2\x82\n");
  std::vector<unsigned char> buffer;
  auto wide = Records<spool::PrinterInfo2W>(&buffer);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(std::u16string(wide[0].pPrinterName), u"Good");
  std::vector<unsigned char> ansiBuffer;
  auto ansi = Records<spool::PrinterInfo2A>(&ansiBuffer);
  ASSERT_EQ(ansi.size(), 1u);
  EXPECT_STREQ(ansi[0].pPrinterName, "Good");
  spool::PrinterHandle printer = nullptr;
  ASSERT_TRUE(spool::OpenPrinterWide(wide[0].pPrinterName, &printer));
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

TEST_F(SpoolDir, AnUnknownSpoolerHasNoPrinters) {
  dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\n");
  for (const char* choice : {"lpr", "dir:", "CUPS"}) {
    spool::SetSpoolerOverrideForTesting(choice);
    uint32_t needed = 1, returned = 1;
    EXPECT_TRUE(spool::EnumPrintersWide(kFlags, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);
    spool::PrinterHandle printer = nullptr;
    EXPECT_FALSE(spool::OpenPrinterAnsi("Alpha", &printer));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
  }
}

TEST_F(SpoolDir, OpenMatchesTheExactNameAndHonoursTheKnobs) {
  dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\n");
  dir_.Replace(dir_.Printer("b.printer"), "name=Locked\nopen=fail\n");
  dir_.Replace(dir_.Printer("c.printer"), "name=Mute\ngetprinter=fail\nnotify=fail\n");
  spool::PrinterHandle printer = nullptr;
  EXPECT_FALSE(spool::OpenPrinterAnsi("alpha", &printer));
  EXPECT_FALSE(spool::OpenPrinterWide(u"Alpha ", &printer));
  EXPECT_FALSE(spool::OpenPrinterAnsi("Locked", &printer));
  EXPECT_NE(plat::GetLastError(), plat::kErrorInsufficientBuffer);

  printer = Open("Mute");
  uint32_t needed = 0;
  EXPECT_FALSE(spool::GetPrinterAnsi(printer, 2, nullptr, 0, &needed));
  EXPECT_NE(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  EXPECT_EQ(spool::FirstChangeNotification(printer, spool::PRINTER_CHANGE_ALL),
            plat::kInvalidHandle<plat::ChangeNotification>);
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

TEST_F(SpoolDir, GetPrinterReadsTheStateAfreshAndFailsOnceThePrinterHasGone) {
  dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\ndriver=D\nport=usb:\n");
  spool::PrinterHandle printer = Open("Alpha");
  std::vector<unsigned char> buffer;
  bool ok = false;
  EXPECT_EQ(GetPrinter(printer, &buffer, &ok).Status, 0u);
  EXPECT_TRUE(ok);

  dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\ndriver=D\nport=usb:\nstatus=1\njobs=2\n");
  spool::PrinterInfo2A info = GetPrinter(printer, &buffer, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(info.Status, spool::PRINTER_STATUS_PAUSED);
  EXPECT_EQ(info.cJobs, 2u);
  EXPECT_STREQ(info.pDriverName, "D");

  // The printer is found by its name, whatever file holds it now.
  fs::rename(dir_.Printer("a.printer"), dir_.Printer("moved.printer"));
  EXPECT_EQ(GetPrinter(printer, &buffer, &ok).cJobs, 2u);
  EXPECT_TRUE(ok);

  fs::remove(dir_.Printer("moved.printer"));
  uint32_t needed = 0;
  EXPECT_FALSE(spool::GetPrinterAnsi(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

TEST_F(SpoolDir, DefaultEntryIsTheFirstLineOfTheDefaultFile) {
  char16_t out[64];
  EXPECT_EQ(spool::GetProfileStringWide(u"windows", u"device", u",,,", out, 64), 3u);
  EXPECT_EQ(std::u16string(out), u",,,");

  TempSpoolDir::WriteDirect(dir_.root() / "default", "Office,winspool,IP_10.0.0.5\nsecond\n");
  EXPECT_EQ(spool::GetProfileStringWide(u"Windows", u"DEVICE", u",,,", out, 64), 27u);
  EXPECT_EQ(std::u16string(out), u"Office,winspool,IP_10.0.0.5");
  EXPECT_EQ(spool::GetProfileStringWide(u"windows", u"device", u",,,", out, 7), 6u);
  EXPECT_EQ(std::u16string(out), u"Office");
  EXPECT_EQ(spool::GetProfileStringWide(u"windows", u"devices", u"x", out, 64), 1u);

  TempSpoolDir::WriteDirect(dir_.root() / "default", "");
  EXPECT_EQ(spool::GetProfileStringWide(u"windows", u"device", u",,,", out, 64), 0u);
}

// Change notifications. Each wait for a signal is bounded; a change is seen by
// the watcher thread within milliseconds.
constexpr uint32_t kSignalWaitMs = 5000;
constexpr uint32_t kQuietWaitMs = 150;

class SpoolNotification : public SpoolDir {
 protected:
  void SetUp() override {
    SpoolDir::SetUp();
    dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\n");
    dir_.Replace(dir_.Printer("b.printer"), "name=Beta\n");
    printer_ = Open("Alpha");
  }
  void TearDown() override {
    spool::ClosePrinter(printer_);
    SpoolDir::TearDown();
  }
  plat::ChangeNotification Watch() {
    plat::ChangeNotification h =
        spool::FirstChangeNotification(printer_, spool::PRINTER_CHANGE_ALL);
    EXPECT_NE(h, plat::kInvalidHandle<plat::ChangeNotification>);
    return h;
  }
  spool::PrinterHandle printer_ = nullptr;
};

TEST_F(SpoolNotification, EveryKindOfChangeSignals) {
  struct Case {
    const char* what;
    void (*change)(const TempSpoolDir&);
  } cases[] = {
      {"written", [](const TempSpoolDir& d) { d.WriteDirect(d.Printer("b.printer"), "name=B\n"); }},
      {"renamed", [](const TempSpoolDir& d) { d.Replace(d.Printer("c.printer"), "name=C\n"); }},
      {"removed", [](const TempSpoolDir& d) { fs::remove(d.Printer("b.printer")); }},
      {"default", [](const TempSpoolDir& d) { d.WriteDirect(d.root() / "default", "Alpha\n"); }},
  };
  for (const Case& c : cases) {
    plat::ChangeNotification h = Watch();
    EXPECT_EQ(plat::WaitForSingleObject(h, 0), plat::kWaitTimeout) << c.what;
    c.change(dir_);
    EXPECT_EQ(plat::WaitForSingleObject(h, kSignalWaitMs), plat::kWaitObject0) << c.what;
    EXPECT_TRUE(spool::CloseChangeNotification(h));
  }
}

TEST_F(SpoolNotification, StaysSignalledUntilRearmedAndSignalsAgainAfter) {
  plat::ChangeNotification h = Watch();
  EXPECT_EQ(plat::WaitForSingleObject(h, kQuietWaitMs), plat::kWaitTimeout);
  uint32_t bits = 1;
  EXPECT_TRUE(spool::NextChangeNotification(h, &bits));
  EXPECT_EQ(bits, 0u);

  fs::remove(dir_.Printer("b.printer"));  // one event only
  ASSERT_EQ(plat::WaitForSingleObject(h, kSignalWaitMs), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(h, 0), plat::kWaitObject0);
  plat::ScopedEvent other(plat::NewEvent(nullptr, false));
  plat::Waitable both[] = {other.get(), h};
  EXPECT_EQ(plat::WaitForMultipleObjects(2, both, 0), plat::kWaitObject0 + 1);
  EXPECT_EQ(plat::WaitForSingleObject(h, 0), plat::kWaitObject0);

  EXPECT_TRUE(spool::NextChangeNotification(h, &bits));
  EXPECT_EQ(bits, spool::PRINTER_CHANGE_ALL);
  EXPECT_EQ(plat::WaitForSingleObject(h, kQuietWaitMs), plat::kWaitTimeout);

  dir_.Replace(dir_.Printer("b.printer"), "name=Beta\nstatus=1\n");
  EXPECT_EQ(plat::WaitForSingleObject(h, kSignalWaitMs), plat::kWaitObject0);
  EXPECT_TRUE(spool::CloseChangeNotification(h));
}

TEST_F(SpoolNotification, ChangesBeforeCreationAreNotReported) {
  // The first notification keeps the directory watched, so the change below is
  // queued when the second one is made.
  plat::ChangeNotification earlier = Watch();
  fs::remove(dir_.Printer("b.printer"));
  plat::ChangeNotification later = Watch();
  EXPECT_EQ(plat::WaitForSingleObject(earlier, kSignalWaitMs), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(later, kQuietWaitMs), plat::kWaitTimeout);
  EXPECT_TRUE(spool::CloseChangeNotification(earlier));
  EXPECT_TRUE(spool::CloseChangeNotification(later));
}

TEST_F(SpoolNotification, PrinterWithoutItsFileCannotBeWatched) {
  fs::remove(dir_.Printer("a.printer"));
  EXPECT_EQ(spool::FirstChangeNotification(printer_, spool::PRINTER_CHANGE_ALL),
            plat::kInvalidHandle<plat::ChangeNotification>);
}

// Scale: far more notifications than the system's inotify instances per user
// (128 by default) must all work, and one change must reach every one of them.
TEST_F(SpoolNotification, FiveHundredWatchedPrintersAllSeeOneChange) {
  constexpr int kPrinters = 500;
  for (int i = 0; i < kPrinters; ++i) {
    std::string name = "P" + std::to_string(1000 + i);
    dir_.Replace(dir_.Printer(name + ".printer"), "name=" + name + "\n");
  }
  std::vector<spool::PrinterHandle> printers;
  std::vector<plat::ChangeNotification> notifications;
  for (int i = 0; i < kPrinters; ++i) {
    printers.push_back(Open(("P" + std::to_string(1000 + i)).c_str()));
    ASSERT_NE(printers.back(), nullptr) << i;
    notifications.push_back(
        spool::FirstChangeNotification(printers.back(), spool::PRINTER_CHANGE_ALL));
    ASSERT_NE(notifications.back(), plat::kInvalidHandle<plat::ChangeNotification>) << i;
  }
  std::vector<plat::Waitable> waits(notifications.begin(), notifications.end());
  EXPECT_EQ(plat::WaitForMultipleObjects(kPrinters, waits.data(), 0), plat::kWaitTimeout);
  fs::remove(dir_.Printer("P1250.printer"));
  for (int i = 0; i < kPrinters; ++i) {
    ASSERT_EQ(plat::WaitForSingleObject(notifications[i], kSignalWaitMs), plat::kWaitObject0) << i;
  }
  for (int i = 0; i < kPrinters; ++i) {
    EXPECT_TRUE(spool::CloseChangeNotification(notifications[i]));
    EXPECT_TRUE(spool::ClosePrinter(printers[i]));
  }
}

}  // namespace

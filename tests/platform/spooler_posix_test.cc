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
#include "platform/wait.h"

namespace {

namespace spool = plat::spool;
namespace fs = std::filesystem;

// Writes printer files into a temporary spool directory and checks what the spooler layer makes of
// them: listings in both text families, opening by name, fresh state, the default entry and change
// signals. SpoolDir supplies the directory, and its tests close the handles they open.
// SpoolNotification adds two open printers and Settle, which makes a marker change and waits for
// its signal. As changes are taken in order, a test can then poll with a zero timeout and know
// that a missing signal is final and not merely late.
constexpr uint32_t kFlags = kSpoolerEnumFlags;

// Asks for the size, then reads the record into *buffer. *ok is false when the size query gave
// nothing or the read failed, and the result is then all zero. The texts in the result point into
// *buffer and last only until it is used again.
spool::PrinterInfo2A GetPrinter(spool::PrinterHandle printer, std::vector<unsigned char>* buffer,
                                bool* ok) {
  uint32_t needed = 0;
  // The return value is ignored, as a size query fails even when all is well; `needed` staying at
  // zero is what marks a real failure.
  spool::GetPrinterAnsi(printer, 2, nullptr, 0, &needed);
  buffer->assign(needed, 0);
  *ok = needed != 0 && spool::GetPrinterAnsi(printer, 2, buffer->data(), needed, &needed);
  spool::PrinterInfo2A info{};
  if (*ok) std::memcpy(&info, buffer->data(), sizeof info);
  return info;
}

class SpoolDir : public ::testing::Test {
 protected:
  // Stops the test when the temporary directory did not take effect, since its expectations rest
  // on the files written there.
  void SetUp() override { ASSERT_TRUE(dir_.honoured()); }
  // The locale belongs to the whole process, so it is put back after each test, also after one
  // that skipped half way.
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }

  // Nothing records the handle here: the caller closes it.
  spool::PrinterHandle Open(const char* name) {
    spool::PrinterHandle printer = nullptr;
    EXPECT_TRUE(spool::OpenPrinterAnsi(name, &printer)) << name;
    return printer;
  }

  // GoogleTest builds a new fixture for each test, so each one starts with its own directory
  // object.
  TempSpoolDir dir_;
};

// Five files give three printers. Order goes by the bytes of the file names and not by the printer
// names: 'Z' is 0x5A and 'b' is 0x62, so Zed comes before Beta.
TEST_F(SpoolDir, PrintersComeInByteOrderOfTheirFileNamesWithTheirFields) {
  // Covers CRLF line ends, which must not stay in the values, and numbers in both decimal and
  // hexadecimal.
  dir_.Replace(dir_.Printer("b.printer"),
               "name=Beta\r\ndriver=Beta Drv\r\nport=socket://beta:9101/\r\n"
               "attributes=12\r\nstatus=0x401\r\njobs=3\r\n");
  // Here the attributes are hexadecimal and the status decimal, and there is no jobs line, which
  // must read as 0.
  dir_.Replace(dir_.Printer("Z.printer"),
               "name=Zed\ndriver=Zed Drv\nport=IP_10.0.0.7\nattributes=0x8\nstatus=1024\n");
  dir_.Replace(dir_.Printer("a.printer"), "color=yes\nport=usb:\n");  // no name: skipped
  // An unknown key is passed over and a status that is no number reads as 0; neither costs the
  // printer its place in the list.
  dir_.Replace(dir_.Printer("c.printer"), "name=Gamma\nunknown=1\nstatus=junk\n");
  // The name does not end in ".printer", so the file is not listed although it holds a valid name.
  TempSpoolDir::WriteDirect(dir_.Printer("d.printer.tmp"), "name=Half written\n");

  std::vector<unsigned char> buffer;
  auto wide = Records<spool::PrinterInfo2W>(&buffer);
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(std::u16string(wide[0].pPrinterName), u"Zed");
  EXPECT_EQ(std::u16string(wide[1].pPrinterName), u"Beta");
  EXPECT_EQ(std::u16string(wide[1].pDriverName), u"Beta Drv");
  EXPECT_EQ(std::u16string(wide[1].pPortName), u"socket://beta:9101/");
  EXPECT_EQ(std::u16string(wide[2].pPrinterName), u"Gamma");
  // A missing driver line gives an empty text, not a null pointer.
  EXPECT_EQ(std::u16string(wide[2].pDriverName), u"");

  // A second buffer, because the wide records are used again in the loop below.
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
  // Both families must agree index by index, so the wide status is compared with the same expected
  // row.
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

// The files hold UTF-8: the bytes C3 BC are U+00FC and E2 82 AC are U+20AC. The wide family must
// give those code units, while the ANSI family depends on the current LC_CTYPE.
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
  // The checks for the C locale have already run, so a machine without this locale skips only the
  // rest.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  auto utf8 = Records<spool::PrinterInfo2A>(&buffer);
  EXPECT_STREQ(utf8[0].pPrinterName, "B\xC3\xBCro \xE2\x82\xAC");
  // Once the locale can write the name, the listed bytes open the printer, and the wide name below
  // opens it too.
  spool::PrinterHandle printer = Open("B\xC3\xBCro \xE2\x82\xAC");
  EXPECT_TRUE(spool::ClosePrinter(printer));
  EXPECT_TRUE(spool::OpenPrinterWide(u"B\u00FCro \u20AC", &printer));
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

// Every printer listed opens by the name listed: a name that is not valid UTF-8
// or holds a zero byte would be listed as U+FFFD or cut short, so such a printer
// is left out, by both families.
TEST_F(SpoolDir, OnlyPrintersThatOpenByTheListedNameAreListed) {
  // The byte FF cannot occur anywhere in UTF-8.
  dir_.Replace(dir_.Printer("a.printer"), "name=Bad\xFF\n");
  // The length is given because a plain C string would end at the zero byte: 8 bytes for
  // "name=Cut", 1 for the zero, 3 for "Off" and 1 for the newline make 13.
  dir_.Replace(dir_.Printer("b.printer"), std::string("name=Cut\0Off\n", 13));
  dir_.Replace(dir_.Printer("c.printer"), "name=Good\n");
  // E2 82 begins a sequence of three bytes whose last one is missing, so the name is cut off in
  // the middle of a character.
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
  // Closes the circle: the very pointer from the listing is handed back to open the printer.
  ASSERT_TRUE(spool::OpenPrinterWide(wide[0].pPrinterName, &printer));
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

// An unrecognised choice acts as a spooler with no printers and not as an error: enumeration
// succeeds with nothing, and opening fails as for an unknown name.
TEST_F(SpoolDir, AnUnknownSpoolerHasNoPrinters) {
  dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\n");
  // "CUPS" is among them because the choice is matched by exact case; the accepted spelling is
  // "cups".
  for (const char* choice : {"lpr", "dir:", "CUPS"}) {
    spool::SetSpoolerOverrideForTesting(choice);
    // Both start at 1, so the zeros checked below must have been written by the call.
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
  // The knobs are lines in the printer's file that make a single call fail: open here, and
  // getprinter and notify in the next file.
  dir_.Replace(dir_.Printer("b.printer"), "name=Locked\nopen=fail\n");
  dir_.Replace(dir_.Printer("c.printer"), "name=Mute\ngetprinter=fail\nnotify=fail\n");
  spool::PrinterHandle printer = nullptr;
  EXPECT_FALSE(spool::OpenPrinterAnsi("alpha", &printer));
  // A trailing space makes it another name; nothing is trimmed from what the caller asks for.
  EXPECT_FALSE(spool::OpenPrinterWide(u"Alpha ", &printer));
  EXPECT_FALSE(spool::OpenPrinterAnsi("Locked", &printer));
  // Callers take "insufficient buffer" as an invitation to allocate and try again, so a real
  // failure must carry some other error.
  EXPECT_NE(plat::GetLastError(), plat::kErrorInsufficientBuffer);

  printer = Open("Mute");
  uint32_t needed = 0;
  // The printer opens normally and only this query fails, again with an error that cannot be
  // mistaken for a size answer.
  EXPECT_FALSE(spool::GetPrinterAnsi(printer, 2, nullptr, 0, &needed));
  EXPECT_NE(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  EXPECT_EQ(spool::FirstChangeNotification(printer, spool::PRINTER_CHANGE_ALL),
            plat::kInvalidHandle<plat::ChangeNotification>);
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

// The handle stands for a name and not for a file or a snapshot: it follows the printer through
// new contents and a renamed file, and fails once no file carries the name.
TEST_F(SpoolDir, GetPrinterReadsTheStateAfreshAndFailsOnceThePrinterHasGone) {
  dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\ndriver=D\nport=usb:\n");
  spool::PrinterHandle printer = Open("Alpha");
  std::vector<unsigned char> buffer;
  bool ok = false;
  EXPECT_EQ(GetPrinter(printer, &buffer, &ok).Status, 0u);
  EXPECT_TRUE(ok);

  // Replaced while the handle is open; status=1 must come back as PAUSED through the same handle.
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
  // With the file gone even the size query fails, and the error names the printer as the cause.
  // The handle can still be closed.
  EXPECT_FALSE(spool::GetPrinterAnsi(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

// A file is read once and again only after it changed, whatever the calls
// that look at it; a change of the same size written in place counts too.
TEST_F(SpoolDir, EachFileIsReadOnceUntilItChanges) {
  dir_.Replace(dir_.Printer("Alpha.printer"), "name=Alpha\nstatus=0\n");
  dir_.Replace(dir_.Printer("Beta.printer"), "name=Beta\n");
  dir_.Replace(dir_.Printer("Gamma.printer"), "name=Gamma\n");
  auto reads = [] { return spool::PrinterFileReadsForTesting(); };
  // The counter is compared with this starting value, so reads made earlier don't matter.
  uint64_t start = reads();
  std::vector<unsigned char> buffer;
  EXPECT_EQ(Records<spool::PrinterInfo2W>(&buffer).size(), 3u);
  EXPECT_EQ(reads() - start, 3u);
  EXPECT_EQ(Records<spool::PrinterInfo2A>(&buffer).size(), 3u);
  spool::PrinterHandle printer = Open("Alpha");
  bool ok = false;
  EXPECT_EQ(GetPrinter(printer, &buffer, &ok).Status, 0u);
  // The second listing, the open and the state query together added no read to the first three.
  EXPECT_EQ(reads() - start, 3u);

  // "status=0" and "status=1" have the same length, so the file's size cannot give the change
  // away.
  TempSpoolDir::WriteDirect(dir_.Printer("Alpha.printer"), "name=Alpha\nstatus=1\n");
  EXPECT_EQ(GetPrinter(printer, &buffer, &ok).Status, spool::PRINTER_STATUS_PAUSED);
  EXPECT_EQ(Records<spool::PrinterInfo2A>(&buffer)[0].Status, spool::PRINTER_STATUS_PAUSED);
  // One more read serves both the state query and the listing after the change: 3 + 1 = 4.
  EXPECT_EQ(reads() - start, 4u);
  dir_.Replace(dir_.Printer("Delta.printer"), "name=Delta\n");
  EXPECT_EQ(Records<spool::PrinterInfo2A>(&buffer).size(), 4u);
  // Only the new file is read, giving 5; the three known ones are not touched again.
  EXPECT_EQ(reads() - start, 5u);
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

// A change made through another name of the file is not reported in the
// printers directory: such files are read at every lookup.
TEST_F(SpoolDir, LinkedFilesAreReadAtEveryLookup) {
  // The targets lie in the root, outside the printers directory, so writing to them raises no
  // event there.
  const fs::path hardTarget = dir_.root() / "hard.txt";
  const fs::path softTarget = dir_.root() / "soft.txt";
  TempSpoolDir::WriteDirect(hardTarget, "name=Hard\nstatus=0\n");
  TempSpoolDir::WriteDirect(softTarget, "name=Soft\nstatus=0\n");
  fs::create_hard_link(hardTarget, dir_.Printer("h.printer"));
  fs::create_symlink(softTarget, dir_.Printer("s.printer"));
  std::vector<unsigned char> buffer;
  bool ok = false;
  for (const char* name : {"Hard", "Soft"}) {
    SCOPED_TRACE(name);
    spool::PrinterHandle printer = Open(name);
    EXPECT_EQ(GetPrinter(printer, &buffer, &ok).Status, 0u);
    // Written through the target and not through the name in the printers directory, which is the
    // case a directory watch misses.
    TempSpoolDir::WriteDirect(name[0] == 'H' ? hardTarget : softTarget,
                              std::string("name=") + name + "\nstatus=1\n");
    EXPECT_EQ(GetPrinter(printer, &buffer, &ok).Status, spool::PRINTER_STATUS_PAUSED);
    // "h.printer" sorts before "s.printer", so Hard is at index 0 and Soft at index 1.
    EXPECT_EQ(Records<spool::PrinterInfo2A>(&buffer)[name[0] == 'H' ? 0 : 1].Status,
              spool::PRINTER_STATUS_PAUSED);
    EXPECT_TRUE(spool::ClosePrinter(printer));
  }
}

TEST_F(SpoolDir, DefaultEntryIsTheFirstLineOfTheDefaultFile) {
  char16_t out[64];
  // With no default file the caller's fallback is copied, and the result counts its 3 characters
  // without the terminator.
  EXPECT_EQ(spool::GetProfileStringWide(u"windows", u"device", u",,,", out, 64), 3u);
  EXPECT_EQ(std::u16string(out), u",,,");

  TempSpoolDir::WriteDirect(dir_.root() / "default", "Office,winspool,IP_10.0.0.5\nsecond\n");
  // Section and key match in any case. The length is 6 for "Office", 8 for "winspool", 11 for the
  // port and 2 commas, 27 in all, and the second line is not used.
  EXPECT_EQ(spool::GetProfileStringWide(u"Windows", u"DEVICE", u",,,", out, 64), 27u);
  EXPECT_EQ(std::u16string(out), u"Office,winspool,IP_10.0.0.5");
  // Room for 7 characters leaves 6 for text and one for the terminator, so the entry is cut to
  // "Office".
  EXPECT_EQ(spool::GetProfileStringWide(u"windows", u"device", u",,,", out, 7), 6u);
  EXPECT_EQ(std::u16string(out), u"Office");
  // "devices" is another key, so the fallback is returned although the default file exists.
  EXPECT_EQ(spool::GetProfileStringWide(u"windows", u"devices", u"x", out, 64), 1u);

  TempSpoolDir::WriteDirect(dir_.root() / "default", "");
  // An empty file is an empty entry and not a missing one, so the fallback is not used.
  EXPECT_EQ(spool::GetProfileStringWide(u"windows", u"device", u",,,", out, 64), 0u);
}

// Change notifications. Each wait for a signal is bounded; a change is seen by
// the watcher thread within milliseconds. That a change signals nothing is
// known once a later change has signalled another notification: the watch
// takes changes in the order they were made.
constexpr uint32_t kSignalWaitMs = 5000;

// Opens Alpha, the printer under test, and Beta, whose file serves as the source of marker
// changes.
class SpoolNotification : public SpoolDir {
 protected:
  void SetUp() override {
    SpoolDir::SetUp();
    // The files must exist before the handles are opened, as opening looks for the name.
    dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\n");
    dir_.Replace(dir_.Printer("b.printer"), "name=Beta\n");
    alpha_ = Open("Alpha");
    beta_ = Open("Beta");
  }
  // Closes the two printers before the base cleanup. Notifications are closed by the tests
  // themselves.
  void TearDown() override {
    spool::ClosePrinter(alpha_);
    spool::ClosePrinter(beta_);
    SpoolDir::TearDown();
  }
  // The caller closes the result. The tests here expect it to be unsignalled from the start, with
  // no initial signal to take back first.
  plat::ChangeNotification Watch(spool::PrinterHandle printer) {
    plat::ChangeNotification h = spool::FirstChangeNotification(printer, spool::PRINTER_CHANGE_ALL);
    EXPECT_NE(h, plat::kInvalidHandle<plat::ChangeNotification>);
    return h;
  }
  // A change of Beta's file (made anew), seen through a notification of its
  // own: every change made before it has been taken in once this returns.
  void Settle() {
    // The test may have removed Beta's file, and a printer without its file cannot be watched, so
    // it is put back before the marker is made.
    dir_.Replace(dir_.Printer("b.printer"), "name=Beta\n");
    plat::ChangeNotification marker = Watch(beta_);
    // The count differs on each call, jobs=1 and then jobs=2, so the content never repeats that of
    // an earlier marker change.
    dir_.Replace(dir_.Printer("b.printer"), "name=Beta\njobs=" + std::to_string(++settles_) + "\n");
    // Once the marker is signalled, the changes queued ahead of it have been dealt with too.
    EXPECT_EQ(plat::WaitForSingleObject(marker, kSignalWaitMs), plat::kWaitObject0);
    EXPECT_TRUE(spool::CloseChangeNotification(marker));
  }
  spool::PrinterHandle alpha_ = nullptr;
  spool::PrinterHandle beta_ = nullptr;
  // Counts the calls of Settle within one test.
  int settles_ = 0;
};

// Runs each change against a fresh notification on Alpha. The cases marked false matter as much as
// the others: a watcher that signalled for any event at all would pass the rest.
TEST_F(SpoolNotification, ChangesOfItsPrinterAndOfTheWholeDirectorySignal) {
  using Change = void (*)(const TempSpoolDir&);
  // The lambdas capture nothing, so they convert to the plain function pointer and get the
  // directory as an argument.
  struct Case {
    const char* what;
    Change change;
    bool signals;
  } cases[] = {
      {"its file written in place",
       [](const TempSpoolDir& d) { d.WriteDirect(d.Printer("a.printer"), "name=Alpha\njobs=1\n"); },
       true},
      {"its file replaced",
       [](const TempSpoolDir& d) { d.Replace(d.Printer("a.printer"), "name=Alpha\nstatus=1\n"); },
       true},
      {"its file moved",
       [](const TempSpoolDir& d) { fs::rename(d.Printer("a.printer"), d.Printer("z.printer")); },
       true},
      {"its file removed", [](const TempSpoolDir& d) { fs::remove(d.Printer("a.printer")); }, true},
      {"its name in another file",
       [](const TempSpoolDir& d) { d.Replace(d.Printer("c.printer"), "name=Alpha\n"); }, true},
      {"the default entry",
       [](const TempSpoolDir& d) { d.WriteDirect(d.root() / "default", "Beta\n"); }, true},
      {"the printers directory",
       [](const TempSpoolDir& d) {
         // Changes only the directory's own attributes and no printer file, yet has to reach the
         // watcher.
         fs::permissions(d.root() / "printers", fs::perms::owner_all, fs::perm_options::replace);
       },
       true},
      {"another printer's file",
       [](const TempSpoolDir& d) { d.Replace(d.Printer("b.printer"), "name=Beta\nstatus=1\n"); },
       false},
      {"another printer's file removed",
       [](const TempSpoolDir& d) { fs::remove(d.Printer("b.printer")); }, false},
      {"a file of no printer",
       [](const TempSpoolDir& d) { d.Replace(d.Printer("d.printer"), "port=usb:\n"); }, false},
      {"a writer's temporary file",
       [](const TempSpoolDir& d) { d.WriteDirect(d.Printer("a.printer.tmp"), "name=Alpha\n"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what earlier cases left behind: a c.printer still naming Alpha, for instance, would
    // give the next case two files for one printer. Removing a file that isn't there is no error.
    for (const char* file : {"c.printer", "d.printer", "z.printer", "a.printer.tmp"})
      fs::remove(dir_.Printer(file));
    dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\n");
    plat::ChangeNotification h = Watch(alpha_);
    // The cleanup above made changes of its own. They are drained here, so that a signal after the
    // change belongs to that change.
    Settle();
    ASSERT_EQ(plat::WaitForSingleObject(h, 0), plat::kWaitTimeout);
    c.change(dir_);
    Settle();
    // The timeout can be zero for both outcomes, because Settle has already waited until the
    // change was taken in.
    EXPECT_EQ(plat::WaitForSingleObject(h, 0), c.signals ? plat::kWaitObject0 : plat::kWaitTimeout);
    EXPECT_TRUE(spool::CloseChangeNotification(h));
  }
}

TEST_F(SpoolNotification, StaysSignalledUntilRearmedAndSignalsAgainAfter) {
  plat::ChangeNotification h = Watch(alpha_);
  Settle();
  EXPECT_EQ(plat::WaitForSingleObject(h, 0), plat::kWaitTimeout);
  // Starts at 1 to prove that re-arming with nothing to report writes 0.
  uint32_t bits = 1;
  EXPECT_TRUE(spool::NextChangeNotification(h, &bits));
  EXPECT_EQ(bits, 0u);

  fs::remove(dir_.Printer("a.printer"));  // one event only
  ASSERT_EQ(plat::WaitForSingleObject(h, kSignalWaitMs), plat::kWaitObject0);
  // Waiting does not use up the signal as it would with an auto-reset event; only re-arming does.
  EXPECT_EQ(plat::WaitForSingleObject(h, 0), plat::kWaitObject0);
  plat::ScopedEvent other(plat::NewEvent(nullptr, false));
  plat::Waitable both[] = {other.get(), h};
  // The first object is never set, so the result must name index 1. The wait after it shows that a
  // multiple wait doesn't clear the signal either.
  EXPECT_EQ(plat::WaitForMultipleObjects(2, both, 0), plat::kWaitObject0 + 1);
  EXPECT_EQ(plat::WaitForSingleObject(h, 0), plat::kWaitObject0);

  EXPECT_TRUE(spool::NextChangeNotification(h, &bits));
  // A reported change comes back as the whole mask that was asked for, not as the kind of change
  // that happened.
  EXPECT_EQ(bits, spool::PRINTER_CHANGE_ALL);
  Settle();
  EXPECT_EQ(plat::WaitForSingleObject(h, 0), plat::kWaitTimeout);

  // The file was removed above, so this brings the printer back under the same name; the re-armed
  // notification has to outlive that gap.
  dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\nstatus=1\n");
  EXPECT_EQ(plat::WaitForSingleObject(h, kSignalWaitMs), plat::kWaitObject0);
  EXPECT_TRUE(spool::CloseChangeNotification(h));
}

TEST_F(SpoolNotification, ChangesBeforeCreationAreNotReported) {
  // The first notification keeps the directory watched, so the change below is
  // queued when the second one is made.
  plat::ChangeNotification earlier = Watch(alpha_);
  // Removing and remaking the file queues changes for Alpha while leaving it with a file, which
  // the second Watch needs.
  fs::remove(dir_.Printer("a.printer"));
  dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\njobs=1\n");
  plat::ChangeNotification later = Watch(alpha_);
  Settle();
  // Both are polled after the same Settle: the older one has seen the change, and the newer one
  // must not be charged with it.
  EXPECT_EQ(plat::WaitForSingleObject(earlier, 0), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(later, 0), plat::kWaitTimeout);
  EXPECT_TRUE(spool::CloseChangeNotification(earlier));
  EXPECT_TRUE(spool::CloseChangeNotification(later));
}

// The handle was opened in SetUp while the file existed, so holding an open printer is not enough:
// the file has to be there when the watch is made.
TEST_F(SpoolNotification, PrinterWithoutItsFileCannotBeWatched) {
  fs::remove(dir_.Printer("a.printer"));
  EXPECT_EQ(spool::FirstChangeNotification(alpha_, spool::PRINTER_CHANGE_ALL),
            plat::kInvalidHandle<plat::ChangeNotification>);
}

// The directory iteration holds a descriptor of its own and counts it, but it does so on each
// call, so comparing two counts cancels it out.
size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Scale: far more notifications than the system's inotify instances per user
// (128 by default), no descriptor each, a change of one printer reaching its
// notification only, and one of the default entry reaching all of them.
TEST_F(SpoolNotification, FiveHundredWatchedPrintersTakeNoDescriptorEach) {
  constexpr int kPrinters = 500;
  for (int i = 0; i < kPrinters; ++i) {
    // Starting at 1000 keeps the numbers at four digits, and a printer's index is its number less
    // 1000.
    std::string name = "P" + std::to_string(1000 + i);
    dir_.Replace(dir_.Printer(name + ".printer"), "name=" + name + "\n");
  }
  // Taken before the first notification exists, so what the shared watch itself opens is part of
  // the difference.
  size_t descriptorsBefore = OpenDescriptors();
  std::vector<spool::PrinterHandle> printers;
  std::vector<plat::ChangeNotification> notifications;
  for (int i = 0; i < kPrinters; ++i) {
    printers.push_back(Open(("P" + std::to_string(1000 + i)).c_str()));
    ASSERT_NE(printers.back(), nullptr) << i;
    notifications.push_back(
        spool::FirstChangeNotification(printers.back(), spool::PRINTER_CHANGE_ALL));
    ASSERT_NE(notifications.back(), plat::kInvalidHandle<plat::ChangeNotification>) << i;
  }
  // Two more descriptors at most for 500 notifications, where one for each would add 500.
  EXPECT_LE(OpenDescriptors(), descriptorsBefore + 2);
  // The order is kept, so an index returned by a wait is also the index of the printer.
  std::vector<plat::Waitable> waits(notifications.begin(), notifications.end());
  EXPECT_EQ(plat::WaitForMultipleObjects(kPrinters, waits.data(), 0), plat::kWaitTimeout);

  fs::remove(dir_.Printer("P1250.printer"));
  // P1250 is number 250 in the list, which is the index the wait has to report.
  EXPECT_EQ(plat::WaitForMultipleObjects(kPrinters, waits.data(), kSignalWaitMs),
            plat::kWaitObject0 + 250);
  Settle();
  // One wait reports a single index, so the 249 notifications after it, 251 to 499, are checked by
  // a wait of their own, after Settle has drained any late event.
  EXPECT_EQ(plat::WaitForMultipleObjects(kPrinters - 251, waits.data() + 251, 0),
            plat::kWaitTimeout);

  TempSpoolDir::WriteDirect(dir_.root() / "default", "P1000\n");
  for (int i = 0; i < kPrinters; ++i) {
    // Each is waited for by itself, since a multiple wait would be content with the first. Number
    // 250 was never re-armed and is still signalled from the removal.
    ASSERT_EQ(plat::WaitForSingleObject(notifications[i], kSignalWaitMs), plat::kWaitObject0) << i;
  }
  for (int i = 0; i < kPrinters; ++i) {
    EXPECT_TRUE(spool::CloseChangeNotification(notifications[i]));
    EXPECT_TRUE(spool::ClosePrinter(printers[i]));
  }
}

}  // namespace

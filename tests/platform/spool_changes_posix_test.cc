// What each inotify report of a spool directory means for its state, told from
// the report alone: which files it marks changed, whether it signals, and when
// every file, the list or the watches must be taken again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/internal/spool_changes_posix.h"

namespace {

using plat::spool::posix::ChangeBatch;
using plat::spool::posix::Classify;

// Any two different numbers would do as watch descriptors. Classify is told which is which, and
// the table uses 7 for a watch that is neither.
constexpr int kTop = 1;
constexpr int kPrinters = 2;

struct Report {
  int wd;
  uint32_t mask;
  const char* name;
};

// The reports one after another into one batch, each laid out as the kernel
// does: the name zero-padded after the event.
ChangeBatch ClassifyAll(const std::vector<Report>& reports) {
  // One batch collects all the reports, so the table can check how several add up.
  ChangeBatch batch;
  for (const Report& report : reports) {
    // The alignment makes the cast to inotify_event valid. The block is zeroed afresh for each
    // report, and as at most 31 characters are copied, the name keeps its terminator.
    alignas(inotify_event) char block[sizeof(inotify_event) + 32] = {};
    auto* event = reinterpret_cast<inotify_event*>(block);
    event->wd = report.wd;
    event->mask = report.mask;
    // The kernel sends no name, and a length of 0, for a report about the watched directory
    // itself.
    event->len = report.name[0] != '\0' ? 32 : 0;
    std::strncpy(event->name, report.name, 31);
    Classify(*event, kTop, kPrinters, &batch);
  }
  return batch;
}

struct Case {
  const char* what;
  std::vector<Report> reports;
  // everything, list, signalAll, rewatch, blind
  bool flags[5];
  // Both lists are compared in order, so names must appear in the order of their first report and
  // without repeats.
  std::vector<std::string> changed;
  std::vector<std::string> signalling;
};

TEST(SpoolChanges, EachReportMarksWhatItMayHaveChanged) {
  // Being written (IN_MODIFY) marks a printer file changed but does not signal; closing it after
  // writing does both. In "a printer file written twice", the first report puts a.printer into
  // changed, the second adds it to signalling, and the third adds nothing. A rename into place or
  // a removal also asks for the list again. Where everything must be taken again, no single names
  // are listed.
  const std::vector<Case> cases = {
      {"lost reports", {{-1, IN_Q_OVERFLOW, ""}}, {true, true, true, false, false}, {}, {}},
      {"the directory went", {{kTop, IN_DELETE_SELF, ""}}, {true, true, true, false, true}, {}, {}},
      {"the directory moved", {{kTop, IN_MOVE_SELF, ""}}, {true, true, true, false, true}, {}, {}},
      {"the directory's own attributes",
       {{kTop, IN_ATTRIB, ""}},
       {true, true, true, false, false},
       {},
       {}},
      {"another printers directory",
       {{kTop, IN_MOVED_TO, "printers"}},
       {true, true, true, true, false},
       {},
       {}},
      {"the printers directory went",
       {{kPrinters, IN_IGNORED, ""}},
       {true, true, true, true, false},
       {},
       {}},
      {"the default entry written",
       {{kTop, IN_CLOSE_WRITE, "default"}},
       {false, false, true, false, false},
       {},
       {}},
      {"the default entry being written",
       {{kTop, IN_MODIFY, "default"}},
       {false, false, false, false, false},
       {},
       {}},
      {"another file of the directory",
       {{kTop, IN_CLOSE_WRITE, "notes"}},
       {false, false, false, false, false},
       {},
       {}},
      {"a printer file being written",
       {{kPrinters, IN_MODIFY, "a.printer"}},
       {false, false, false, false, false},
       {"a.printer"},
       {}},
      {"a printer file written twice",
       {{kPrinters, IN_MODIFY, "a.printer"},
        {kPrinters, IN_CLOSE_WRITE, "a.printer"},
        {kPrinters, IN_CLOSE_WRITE, "a.printer"}},
       {false, false, false, false, false},
       {"a.printer"},
       {"a.printer"}},
      {"printer files renamed into place and removed",
       {{kPrinters, IN_MOVED_TO, "b.printer"}, {kPrinters, IN_DELETE, "a.printer"}},
       {false, true, false, false, false},
       {"b.printer", "a.printer"},
       {"b.printer", "a.printer"}},
      {"a writer's temporary file",
       {{kPrinters, IN_CREATE, "b.printer.tmp"}},
       {false, false, false, false, false},
       {},
       {}},
      {"a file named only the ending",
       {{kPrinters, IN_CREATE, ".printer"}},
       {false, false, false, false, false},
       {},
       {}},
      {"a watch no longer kept",
       {{7, IN_CLOSE_WRITE, "a.printer"}},
       {false, false, false, false, false},
       {},
       {}},
  };
  for (const Case& c : cases) {
    // The trace adds the case's text to each failure below, which would otherwise not show which
    // entry of the table it belongs to.
    SCOPED_TRACE(c.what);
    ChangeBatch batch = ClassifyAll(c.reports);
    EXPECT_EQ(batch.everything, c.flags[0]);
    EXPECT_EQ(batch.list, c.flags[1]);
    EXPECT_EQ(batch.signalAll, c.flags[2]);
    EXPECT_EQ(batch.rewatch, c.flags[3]);
    EXPECT_EQ(batch.blind, c.flags[4]);
    EXPECT_EQ(batch.changed, c.changed);
    EXPECT_EQ(batch.signalling, c.signalling);
  }
}

}  // namespace

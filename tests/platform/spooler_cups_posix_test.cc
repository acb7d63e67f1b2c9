// The CUPS spooler against a private scheduler: the queues as records, their
// state, the default destination, and change notifications pushed through the
// D-Bus notifier or pulled, across lease renewals and scheduler restarts.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/spooler.h"
#include "platform/testing/private_cupsd_posix.h"
#include "platform/testing/spooler_for_testing.h"
#include "tests/platform/spooler_records.h"
#include "tests/platform/env_guard_posix.h"
#include "platform/wait.h"

namespace {

namespace spool = plat::spool;
namespace pt = plat::testing;

// Runs the spooler layer's CUPS backend against a scheduler started afresh for each test, and
// compares the records, errors, profile entry and signals it gives with what the command-line
// tools have just done. The base fixture owns the scheduler, the client environment and the
// handles its helpers open. The scheduler has to run before the environment is built from it, and
// notifications, then printers, are closed before it stops. The parameterised fixture repeats the
// notification tests with and without a bus. Waits for an expected signal are upper bounds, so a
// passing test takes only the real delay.
constexpr uint32_t kSignalMs = 5000;

// Holds its own copies of the texts, so it stays valid after the buffer behind the enumerated
// records has gone.
struct Queue {
  std::string name;
  std::string driver;
  std::string port;
  uint32_t attributes;
  uint32_t status;
  uint32_t jobs;
};

// Copies each record while the local buffer is alive, because the record's text pointers do not
// outlast this call.
std::vector<Queue> AnsiQueues() {
  std::vector<unsigned char> buffer;
  std::vector<Queue> queues;
  for (const spool::PrinterInfo2A& info : Records<spool::PrinterInfo2A>(&buffer)) {
    queues.push_back(Queue{info.pPrinterName, info.pDriverName, info.pPortName, info.Attributes,
                           info.Status, info.cJobs});
  }
  return queues;
}

// EXPECT_EQ on two vectors compares element by element through this operator, so a field left out
// here would go unchecked.
bool operator==(const Queue& a, const Queue& b) {
  return a.name == b.name && a.driver == b.driver && a.port == b.port &&
         a.attributes == b.attributes && a.status == b.status && a.jobs == b.jobs;
}

void PrintTo(const Queue& q, std::ostream* out) {
  *out << q.name << "|" << q.driver << "|" << q.port << "|" << q.attributes << "|" << q.status
       << "|" << q.jobs;
}

// Gives "none" when there is no default destination, since that is the fallback passed in. The
// string is built from the returned length and not from a terminator.
std::u16string ProfileEntry() {
  char16_t out[512];
  uint32_t length = spool::GetProfileStringWide(u"windows", u"device", u"none", out, 512);
  return std::u16string(out, length);
}

class CupsSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip returns from SetUp but TearDown still runs, so the cleanup also has to cope with a
    // scheduler that was never started.
    if (!pt::CupsdInstalled()) GTEST_SKIP() << "no cupsd and dbus-daemon on this machine";
    std::string why;
    ASSERT_TRUE(pt::StartPrivateCupsd("spooler", &cupsd_, &why)) << why;
    // Has to follow the start, as the client environment is derived from the running cupsd_.
    UseBus(true);
    // libcups keeps the server it found first for the thread: this test's is new.
    cupsSetServer(nullptr);
    // A pulled change should show within a few intervals of 200 ms, far inside the 5000 ms a test
    // waits for it.
    env_.Set("PELORIN_CUPS_PULL_MS", "200");
    ASSERT_TRUE(spool::SetSpoolerOverrideForTesting("cups"));
  }
  // Closes whatever the helpers recorded. A test that closes a handle itself must also take it out
  // of the list, or it would be closed twice.
  void TearDown() override {
    for (plat::ChangeNotification n : notifications_)
      spool::CloseChangeNotification(n);
    // Printers go after the notifications that were made from them, and while the scheduler is
    // still up.
    for (spool::PrinterHandle p : printers_)
      spool::ClosePrinter(p);
    spool::ResetSpoolerSeamsForTesting();
    pt::StopPrivateCupsd(&cupsd_);
  }

  void UseBus(bool withBus) { env_.SetEntries(pt::CupsClientEnvironment(cupsd_, withBus)); }
  // The ASSERT returns from this helper only: the test is marked as failed but carries on with its
  // next statement. argv must not be empty, as argv[0] names the command in the message.
  void Cups(const std::vector<std::string>& argv) {
    std::string output;
    ASSERT_TRUE(pt::RunCupsCommand(cupsd_, argv, &output)) << argv[0] << ": " << output;
  }
  // The -E comes after -p on purpose: there it enables the queue and makes it accept jobs, while
  // ahead of -p lpadmin takes it as a request for encryption.
  void AddQueue(const std::string& name, const std::string& uri) {
    Cups({"lpadmin", "-p", name, "-v", uri, "-m", "raw", "-E"});
  }

  // Returns null after a recorded failure. Only a handle that was really opened is kept for
  // TearDown, so tests don't close it themselves.
  spool::PrinterHandle Open(const char* name) {
    spool::PrinterHandle printer = nullptr;
    EXPECT_TRUE(spool::OpenPrinterAnsi(name, &printer)) << name << " " << plat::GetLastError();
    if (printer != nullptr) printers_.push_back(printer);
    return printer;
  }
  // A notification, re-armed. The first one is signalled once the subscription
  // holds, as what changed before that went unseen.
  plat::ChangeNotification Watch(spool::PrinterHandle printer) {
    // Read before the push_back below, which would make the list non-empty. A test that clears the
    // list makes its next Watch a first one again.
    bool first = notifications_.empty();
    plat::ChangeNotification n = spool::FirstChangeNotification(printer, spool::PRINTER_CHANGE_ALL);
    EXPECT_TRUE(plat::IsValidHandle(n));
    notifications_.push_back(n);
    if (first) {
      EXPECT_TRUE(Signalled(n, kSignalMs));
    }
    // Takes back the initial signal, so that the next one the caller sees stands for a change made
    // after this point.
    EXPECT_TRUE(spool::NextChangeNotification(n, nullptr));
    return n;
  }
  // A timeout and a failed wait both give false. With ms at 0 it polls the present state without
  // blocking.
  static bool Signalled(plat::ChangeNotification n, uint32_t ms) {
    return plat::WaitForSingleObject(n, ms) == plat::kWaitObject0;
  }
  // Asks for the size, then fills *b and copies the record's head out of it. The texts in the
  // result still point into *b, so they last only until the next call with the same buffer. If
  // either step fails, the result is all zero and its text pointers are null.
  static spool::PrinterInfo2A State(spool::PrinterHandle printer, std::vector<unsigned char>* b) {
    uint32_t needed = 0;
    spool::PrinterInfo2A info{};
    // The size query counts as a failure by design: a null buffer of zero bytes cannot take the
    // record, and only `needed` is of use.
    EXPECT_FALSE(spool::GetPrinterAnsi(printer, 2, nullptr, 0, &needed));
    b->assign(needed, 0);
    if (needed != 0 && spool::GetPrinterAnsi(printer, 2, b->data(), needed, &needed)) {
      std::memcpy(&info, b->data(), sizeof info);
    }
    return info;
  }

  pt::PrivateCupsd cupsd_;
  EnvGuard env_;
  // Filled by Open and closed in TearDown.
  std::vector<spool::PrinterHandle> printers_;
  // Besides being the cleanup list, its emptiness tells Watch whether to expect the initial
  // signal.
  std::vector<plat::ChangeNotification> notifications_;
};

// The queues are added out of order and in mixed case. The expected order, alpha, Beta, Delta,
// Gamma, ignores case; plain byte order would put alpha last.
TEST_F(CupsSpooler, QueuesAreListedInTheSchedulersOrderWithTheirFields) {
  AddQueue("Beta", "socket://127.0.0.2:9105");
  AddQueue("alpha", "ipp://127.0.0.3/ipp/print");
  AddQueue("Gamma", "lpd://127.0.0.4/queue");
  AddQueue("Delta", "usb://Acme/Laser?serial=7");
  Cups({"lpadmin", "-p", "Beta", "-o", "printer-is-shared=true"});
  // A class groups queues; it is not listed itself.
  Cups({"lpadmin", "-p", "Delta", "-c", "AllLasers"});
  // Four queues exist but none has been made the default, so the fallback comes back.
  EXPECT_EQ(ProfileEntry(), u"none");
  Cups({"lpadmin", "-d", "Gamma"});

  const std::string raw = "Local Raw Printer";
  std::vector<Queue> expected = {
      {"alpha", raw, "ipp://127.0.0.3/ipp/print", 0, 0, 0},
      {"Beta", raw, "socket://127.0.0.2:9105", spool::PRINTER_ATTRIBUTE_SHARED, 0, 0},
      {"Delta", raw, "usb://Acme/Laser?serial=7", 0, 0, 0},
      {"Gamma", raw, "lpd://127.0.0.4/queue", spool::PRINTER_ATTRIBUTE_DEFAULT, 0, 0},
  };
  EXPECT_EQ(AnsiQueues(), expected);
  std::vector<unsigned char> buffer;
  // The wide family has to give the same order: index 1 is Beta and index 3 is Gamma.
  auto wide = Records<spool::PrinterInfo2W>(&buffer);
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(std::u16string(wide[1].pPortName), u"socket://127.0.0.2:9105");
  EXPECT_EQ(wide[3].Attributes, spool::PRINTER_ATTRIBUTE_DEFAULT);
  EXPECT_EQ(ProfileEntry(), u"Gamma,winspool,lpd://127.0.0.4/queue");

  // The user's own default destination comes before the scheduler's.
  env_.Set("LPDEST", "Delta");
  // Enumerated again after the environment changed: the default bit must move from Gamma (index 3)
  // to Delta (index 2), not be set on both.
  std::vector<Queue> queues = AnsiQueues();
  ASSERT_EQ(queues.size(), 4u);
  EXPECT_EQ(queues[2].attributes, spool::PRINTER_ATTRIBUTE_DEFAULT);
  EXPECT_EQ(queues[3].attributes, 0u);
  EXPECT_EQ(ProfileEntry(), u"Delta,winspool,usb://Acme/Laser?serial=7");
}

// One handle is kept through pausing, queueing, resuming, cancelling and deletion, and each State
// call must show the scheduler's present view and not the one at opening.
TEST_F(CupsSpooler, ARecordFollowsTheQueueUntilItIsDeleted) {
  AddQueue("Office", "socket://127.0.0.2");
  spool::PrinterHandle printer = Open("Office");
  spool::PrinterHandle other = nullptr;
  // Names match by exact case, so "office" does not open "Office" even though the listing order
  // ignores case.
  EXPECT_FALSE(spool::OpenPrinterAnsi("office", &other));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
  std::vector<unsigned char> buffer;
  EXPECT_STREQ(State(printer, &buffer).pPortName, "socket://127.0.0.2");

  Cups({"cupsdisable", "Office"});
  EXPECT_EQ(State(printer, &buffer).Status, spool::PRINTER_STATUS_PAUSED);
  // A held job is queued, not printed: nothing reaches the device.
  Cups({"lp", "-d", "Office", "-H", "indefinite", "/etc/hostname"});
  spool::PrinterInfo2A info = State(printer, &buffer);
  EXPECT_EQ(info.Status, spool::PRINTER_STATUS_PAUSED);
  EXPECT_EQ(info.cJobs, 1u);
  Cups({"cupsenable", "Office"});
  // Enabling the queue clears the paused status but leaves the held job, which is cancelled
  // separately below.
  EXPECT_EQ(State(printer, &buffer).Status, 0u);
  Cups({"cancel", "-a", "Office"});
  EXPECT_EQ(State(printer, &buffer).cJobs, 0u);

  Cups({"lpadmin", "-x", "Office"});
  uint32_t needed = 0;
  // The handle is still open, but even the size query now fails for the missing name, which the
  // error code tells apart from a buffer that is too small.
  EXPECT_FALSE(spool::GetPrinterAnsi(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
}

// While the scheduler is away, enumeration is empty, the default falls back, and opening reports
// an unreachable server and not an unknown printer. After the restart the queue and its default
// are back without being set up again.
TEST_F(CupsSpooler, ASchedulerThatIsDownListsNothingAndComesBack) {
  AddQueue("Office", "socket://127.0.0.2");
  Cups({"lpadmin", "-d", "Office"});
  ASSERT_TRUE(pt::StopScheduler(&cupsd_));
  EXPECT_TRUE(AnsiQueues().empty());
  spool::PrinterHandle printer = nullptr;
  EXPECT_FALSE(spool::OpenPrinterAnsi("Office", &printer));
  EXPECT_EQ(plat::GetLastError(), spool::kErrorRpcServerUnavailable);
  EXPECT_EQ(ProfileEntry(), u"none");

  std::string why;
  ASSERT_TRUE(pt::StartScheduler(&cupsd_, &why)) << why;
  ASSERT_EQ(AnsiQueues().size(), 1u);
  EXPECT_EQ(ProfileEntry(), u"Office,winspool,socket://127.0.0.2");
}

// A scheduler that takes the connection and never answers: the list gives up
// rather than holding the thread for good.
TEST_F(CupsSpooler, ASchedulerThatDoesNotAnswerListsNothing) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at zero, so the kernel picks a free one; getsockname below reads it back for
  // CUPS_SERVER.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  env_.Set("CUPS_SERVER", ("127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str());
  // Drops the server libcups already holds for this thread, so that the new CUPS_SERVER is looked
  // at.
  cupsSetServer(nullptr);
  ASSERT_TRUE(plat::spool::SetCupsRequestTimeoutForTesting(300));
  // The kernel completes the connection; nothing ever reads the request.
  EXPECT_TRUE(AnsiQueues().empty());
  // Closed only after the enumeration has given up, since an earlier close would end the
  // connection and test something else.
  close(listener);
}

// The same behaviour pushed through the D-Bus notifier (the pull interval then
// longer than any wait here) and pulled without a bus.
class CupsNotifications : public CupsSpooler, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CupsSpooler::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before queues are added to a scheduler that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    bool pushed = GetParam();
    UseBus(pushed);
    // Replaces the base fixture's value. At 600000 ms a signal within the 5000 ms wait cannot come
    // from a pull, so the pushed run really depends on the bus.
    env_.Set("PELORIN_CUPS_PULL_MS", pushed ? "600000" : "200");
    AddQueue("Office", "socket://127.0.0.2");
    AddQueue("Lab", "ipp://127.0.0.3/ipp/print");
  }
};

// Both queues are watched over the same scheduler, and a change of one must leave the other's
// notification alone, first for a state change and then for a new job.
TEST_P(CupsNotifications, AChangeSignalsThePrinterItNames) {
  plat::ChangeNotification office = Watch(Open("Office"));
  plat::ChangeNotification lab = Watch(Open("Lab"));
  uint64_t before = plat::GetTickCount();
  Cups({"cupsdisable", "Office"});
  ASSERT_TRUE(Signalled(office, kSignalMs));
  std::printf("cupsdisable to signal (%s): %llu ms\n", GetParam() ? "pushed" : "pulled",
              static_cast<unsigned long long>(plat::GetTickCount() - before));
  // The wait of 500 ms covers two pull intervals of 200 ms, so a wrong signal would have time to
  // arrive.
  EXPECT_FALSE(Signalled(lab, 500));
  uint32_t bits = 0;
  EXPECT_TRUE(spool::NextChangeNotification(office, &bits));
  EXPECT_EQ(bits, spool::PRINTER_CHANGE_ALL);
  // Re-arming has cleared the signal, and the one change must not be reported a second time.
  EXPECT_FALSE(Signalled(office, 0));

  Cups({"lp", "-d", "Lab", "-H", "indefinite", "/etc/hostname"});
  EXPECT_TRUE(Signalled(lab, kSignalMs));
  EXPECT_FALSE(Signalled(office, 0));
}

TEST_P(CupsNotifications, TheSubscriptionIsRenewedAndCancelledWithTheLastNotification) {
  // A lease of two seconds (the scheduler counts whole seconds: one may end at
  // once), renewed every half: past two renewals a whole lease has run, and the
  // same subscription still serves.
  ASSERT_TRUE(spool::SetCupsLeaseForTesting(2));
  auto renewals = [this] { return pt::IppRequestCounts(cupsd_)["Renew-Subscription"]; };
  // Renewals are counted from here, so the checks below look at the difference and not at the
  // total.
  int renewedBefore = renewals();
  plat::ChangeNotification office = Watch(Open("Office"));
  std::vector<int> ids = pt::SubscriptionIds(cupsd_);
  ASSERT_EQ(ids.size(), 1u);
  // Gives up after 15 seconds, so a missing renewal fails the assertion below instead of looping
  // for ever.
  uint64_t deadline = plat::GetTickCount() + 3 * kSignalMs;
  while (renewals() < renewedBefore + 2 && plat::GetTickCount() < deadline)
    plat::Sleep(50);
  ASSERT_GE(renewals(), renewedBefore + 2) << "the subscription was not renewed";
  // The same id shows that the subscription was extended and not replaced by a new one.
  EXPECT_EQ(pt::SubscriptionIds(cupsd_), ids);
  Cups({"cupsdisable", "Office"});
  EXPECT_TRUE(Signalled(office, kSignalMs));

  spool::CloseChangeNotification(office);
  // The handle has just been closed by the test, so it must leave the list before TearDown goes
  // through it.
  notifications_.clear();
  EXPECT_TRUE(pt::SubscriptionIds(cupsd_).empty());
}

// Stopping the scheduler, starting it without its saved subscriptions and then changing the queue
// must each signal the one notification, with no new handle made.
TEST_P(CupsNotifications, ASchedulerRestartThatDropsTheSubscriptionIsFollowed) {
  plat::ChangeNotification office = Watch(Open("Office"));
  ASSERT_TRUE(pt::StopScheduler(&cupsd_));
  // Away: the watchers are told to look, and find nothing.
  EXPECT_TRUE(Signalled(office, kSignalMs));
  EXPECT_TRUE(AnsiQueues().empty());
  // Without this file the restarted scheduler no longer knows the old subscription, so the client
  // has to make a new one.
  std::remove((cupsd_.dir + "/conf/subscriptions.conf").c_str());
  // Clears the signal for the outage; otherwise the wait after the restart would succeed on the
  // old one.
  EXPECT_TRUE(spool::NextChangeNotification(office, nullptr));

  std::string why;
  ASSERT_TRUE(pt::StartScheduler(&cupsd_, &why)) << why;
  EXPECT_TRUE(Signalled(office, kSignalMs));
  // One subscription again, made by the client on its own, as the test has not called Watch a
  // second time.
  EXPECT_EQ(pt::SubscriptionIds(cupsd_).size(), 1u);
  EXPECT_TRUE(spool::NextChangeNotification(office, nullptr));
  Cups({"cupsdisable", "Office"});
  EXPECT_TRUE(Signalled(office, kSignalMs));
}

INSTANTIATE_TEST_SUITE_P(PushedAndPulled, CupsNotifications, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Becomes the end of the test's name, so a failure shows which of the
                           // two paths broke.
                           return info.param ? "Pushed" : "Pulled";
                         });

}  // namespace

// The client with CUPS as its spooler, against a private scheduler: the queues
// in ENUM with their port texts, queue states in QUEUE as they change (pushed
// through the D-Bus notifier, or pulled without a bus), queues added and
// deleted while connected, a class, a scheduler restart, SIGTERM, and the IPP
// requests of an opening with 300 queues.
#include <signal.h>

#include <cstdio>
#include <map>

#include "platform/testing/private_cupsd_posix.h"
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

// A changed list is sent within two polls of a second, at the longest.
constexpr uint32_t kPollSettleMs = 2500;

struct EnumLine {
  std::string name, port, number, type, isDefault, isShared;
};

bool operator==(const EnumLine& a, const EnumLine& b) {
  return a.name == b.name && a.port == b.port && a.number == b.number && a.type == b.type &&
         a.isDefault == b.isDefault && a.isShared == b.isShared;
}

void PrintTo(const EnumLine& e, std::ostream* out) {
  *out << e.name << " " << e.port << ":" << e.number << " " << e.type << " default=" << e.isDefault
       << " shared=" << e.isShared;
}

std::vector<EnumLine> EnumLines(const Message& m) {
  std::vector<EnumLine> lines;
  for (const auto& group : EnumGroups(m)) {
    lines.push_back(EnumLine{KeyValue(group, "PrinterName"), KeyValue(group, "PortName"),
                             KeyValue(group, "PortNumber"), KeyValue(group, "PortType"),
                             KeyValue(group, "isDefault"), KeyValue(group, "isShared")});
  }
  return lines;
}

const std::vector<EnumLine> kQueues = {
    {"alpha", "127.0.0.3", "631", "NETWORK", "false", "false"},
    {"Beta", "127.0.0.2", "9105", "NETWORK", "false", "true"},
    {"Delta", "usb://Acme/Laser?serial=7", "0", "DIRECT", "false", "false"},
    {"Gamma", "127.0.0.4", "515", "NETWORK", "true", "false"},
};

// The client with a private scheduler as its spooler, which ends with the test.
class CupsScenario : public ClientScenario {
 protected:
  // Starts the scheduler and points the client at it, pushed through a private
  // bus or pulled; skips the test where there is no cupsd.
  void UseScheduler(const char* name, bool pushed) {
    if (!pt::CupsdInstalled()) GTEST_SKIP() << "no cupsd and dbus-daemon on this machine";
    std::string why;
    ASSERT_TRUE(pt::StartPrivateCupsd(name, &cupsd, &why)) << why;
    world.extraEnvironment = pt::CupsClientEnvironment(cupsd, pushed);
    world.extraEnvironment.push_back("PELORIN_SPOOLER=cups");
  }
  void TearDown() override {
    ClientScenario::TearDown();
    pt::StopPrivateCupsd(&cupsd);
  }
  pt::PrivateCupsd cupsd;
};

// Pushed through the private bus, or pulled without one: every 200 ms, and the
// list polled as often, so that the tests wait on the messages rather than on
// the intervals (the poll's real second is in Changes).
class CupsQueues : public CupsScenario, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ClientScenario::SetUp();
    if (HasFatalFailure()) return;
    UseScheduler("scenario", GetParam());
    if (IsSkipped() || HasFatalFailure()) return;
    world.extraEnvironment.push_back("PELORIN_CUPS_PULL_MS=200");
    UseSettings({Number("EnumPoll", 1), Number("EnumPollMs", 200)});
    AddQueue("Beta", "socket://127.0.0.2:9105");
    Cups({"lpadmin", "-p", "Beta", "-o", "printer-is-shared=true"});
    AddQueue("alpha", "ipp://127.0.0.3/ipp/print");
    AddQueue("Gamma", "lpd://127.0.0.4/queue");
    AddQueue("Delta", "usb://Acme/Laser?serial=7");
    // Neither resolves to an address here: they are left out.
    AddQueue("Mdns", "dnssd://Laser._ipp._tcp.local/");
    AddQueue("Implicit", "implicitclass://Implicit/");
    Cups({"lpadmin", "-d", "Gamma"});
    // A class is no device: its members are reported as themselves.
    Cups({"lpadmin", "-p", "Beta", "-c", "AllLasers"});
    Cups({"lpadmin", "-p", "Gamma", "-c", "AllLasers"});
  }

  void Cups(const std::vector<std::string>& argv) {
    std::string output;
    ASSERT_TRUE(pt::RunCupsCommand(cupsd, argv, &output)) << argv[0] << ": " << output;
  }
  void AddQueue(const std::string& name, const std::string& uri) {
    Cups({"lpadmin", "-p", name, "-v", uri, "-m", "raw", "-E"});
  }
  const char* Path() const { return GetParam() ? "pushed" : "pulled"; }

  // Runs the command and reads the QUEUE message that follows for the printer.
  void ExpectQueue(const std::vector<std::string>& argv, Connection& c, const std::string& header,
                   const std::string& printer) {
    uint64_t before = plat::GetTickCount();
    Cups(argv);
    Message m;
    ASSERT_TRUE(ReadMessage(c, &m, kWaitMs)) << argv[0] << " gave nothing";
    EXPECT_EQ(m.header, header) << m.raw;
    EXPECT_EQ(KeyValue(m, "PrinterName"), printer);
    std::printf("%s %s to %s on the wire (%s): %llu ms\n", argv[0].c_str(), printer.c_str(),
                header.c_str(), Path(),
                static_cast<unsigned long long>(plat::GetTickCount() - before));
  }
};

TEST_P(CupsQueues, TheQueuesAndTheirStatesAreReportedAsTheyChange) {
  Start();
  Connection c;
  Opening opening;
  Connect(&c, &opening);
  const Message* enumMessage = opening.Find("ENUM DEVICE");
  ASSERT_NE(enumMessage, nullptr);
  EXPECT_EQ(EnumLines(*enumMessage), kQueues);
  EXPECT_EQ(KeyValue(EnumGroups(*enumMessage)[0], "DriverName"), "Local Raw Printer");
  EXPECT_EQ(opening.All("QUEUE").size(), 4u);

  ExpectQueue({"cupsdisable", "Beta"}, c, "QUEUE PAUSED", "Beta");
  ExpectQueue({"cupsenable", "Beta"}, c, "QUEUE IDLE", "Beta");
  // A held job waits in the queue and never reaches the device.
  ExpectQueue({"lp", "-d", "Gamma", "-H", "indefinite", "/etc/hostname"}, c, "QUEUE PRINTING",
              "Gamma");
  ExpectQueue({"cancel", "-a", "Gamma"}, c, "QUEUE IDLE", "Gamma");

  AddQueue("Epsilon", "socket://127.0.0.5");
  Message m;
  ASSERT_TRUE(ReadUntilHeader(c, "ENUM DEVICE", &m, kPollSettleMs));
  std::vector<EnumLine> withNew = kQueues;
  withNew.insert(withNew.begin() + 3,
                 {"Epsilon", "127.0.0.5", "9100", "NETWORK", "false", "false"});
  EXPECT_EQ(EnumLines(m), withNew);

  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(children.back()), 0) << Output(children.back());
  // The client's subscription went with it.
  EXPECT_TRUE(pt::SubscriptionIds(cupsd).empty());
}

// The client says once that the scheduler cannot be reached, however often its
// threads try it, and once that it is back.
TEST_P(CupsQueues, ASchedulerRestartEmptiesTheListAndChangesAreSeenAgain) {
  auto* client = Start();
  Connection c;
  Connect(&c);
  std::string where = "Pelorin: print spooler (CUPS at " + cupsd.socket + ") ";
  EXPECT_EQ(pt::ChildErrors(client).find(where), std::string::npos);
  ASSERT_TRUE(pt::StopScheduler(&cupsd));
  Message m;
  ASSERT_TRUE(ReadUntilHeader(c, "ENUM NODEVICE", &m, kPollSettleMs));
  // Polls and pulls fail meanwhile.
  plat::Sleep(kPollSettleMs);

  std::string why;
  ASSERT_TRUE(pt::StartScheduler(&cupsd, &why)) << why;
  ASSERT_TRUE(ReadUntilHeader(c, "ENUM DEVICE", &m, kPollSettleMs + 1000));
  EXPECT_EQ(EnumLines(m), kQueues);
  ExpectQueue({"cupsdisable", "alpha"}, c, "QUEUE PAUSED", "alpha");
  ASSERT_TRUE(WaitForErrors(client, where + "can be reached again\n")) << Output(client);
  std::string errors = pt::ChildErrors(client);
  EXPECT_EQ(Occurrences(errors, where + "cannot be reached: "), 1u) << errors;
  EXPECT_EQ(Occurrences(errors, where + "can be reached again\n"), 1u) << errors;
  EXPECT_LT(errors.find(where + "cannot be reached: "), errors.find(where + "can be reached"));
}

TEST_P(CupsQueues, AQueueAddedWhileConnectedIsWatchedAndADeletedOneLeavesQuietly) {
  Start();
  Connection c;
  Connect(&c);
  // Added without -E, the queue is stopped: its state comes right after the
  // ENUM pass that lists it.
  Cups({"lpadmin", "-p", "Epsilon", "-v", "socket://127.0.0.5", "-m", "raw"});
  Message m;
  ASSERT_TRUE(ReadUntilHeader(c, "ENUM DEVICE", &m, kPollSettleMs));
  ASSERT_EQ(EnumLines(m).size(), kQueues.size() + 1);
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.header, "QUEUE PAUSED") << m.raw;
  EXPECT_EQ(KeyValue(m, "PrinterName"), "Epsilon");
  // Its changes follow as they come: pushed, within a second.
  Cups({"cupsenable", "Epsilon"});
  ASSERT_TRUE(ReadMessage(c, &m, GetParam() ? 1000 : kWaitMs)) << "cupsenable gave nothing";
  EXPECT_EQ(m.header, "QUEUE IDLE") << m.raw;
  EXPECT_EQ(KeyValue(m, "PrinterName"), "Epsilon");

  // A paused queue that is deleted leaves ENUM, with no QUEUE on its way out.
  ExpectQueue({"cupsdisable", "Beta"}, c, "QUEUE PAUSED", "Beta");
  Cups({"lpadmin", "-x", "Beta"});
  ASSERT_TRUE(ReadMessage(c, &m, kPollSettleMs));
  EXPECT_EQ(m.header, "ENUM DEVICE") << m.raw;
  std::vector<EnumLine> lines = EnumLines(m);
  EXPECT_EQ(lines.size(), kQueues.size());
  for (const EnumLine& line : lines) {
    EXPECT_NE(line.name, "Beta");
  }
  ExpectQueue({"cupsdisable", "Delta"}, c, "QUEUE PAUSED", "Delta");
}

// An opening asks the scheduler for its list a few times, never once per queue.
class CupsOpening : public CupsScenario {
 protected:
  void SetUp() override {
    ClientScenario::SetUp();
    if (HasFatalFailure()) return;
    UseScheduler("opening", true);
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    ASSERT_TRUE(pt::WriteQueues(&cupsd, "Q", 300, &why)) << why;
  }
};

TEST_F(CupsOpening, ThreeHundredQueuesCostAFewRequests) {
  std::map<std::string, int> before = pt::IppRequestCounts(cupsd);
  Start();
  Connection c;
  Opening opening;
  Connect(&c, &opening);
  const Message* enumMessage = opening.Find("ENUM DEVICE");
  ASSERT_NE(enumMessage, nullptr);
  EXPECT_EQ(EnumGroups(*enumMessage).size(), 300u);
  EXPECT_EQ(opening.All("QUEUE").size(), 300u);
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  EXPECT_EQ(WaitExit(children.back()), 0) << Output(children.back());

  std::map<std::string, int> made = pt::IppRequestCounts(cupsd);
  int total = 0;
  for (auto& [operation, count] : made) {
    count -= before[operation];
    std::printf("opening at 300 queues: %s %d\n", operation.c_str(), count);
    total += count;
  }
  EXPECT_EQ(made["Get-Printer-Attributes"], 0);
  EXPECT_EQ(made["CUPS-Get-Default"], 0);
  // One for the list and its queues, one as the subscription comes to hold.
  EXPECT_LE(made["CUPS-Get-Printers"], 2);
  // With the subscription made, renewed or cancelled.
  EXPECT_LE(total, 10);
}

// What the service manager sends to stop the client ends it as QUIT does: its
// subscription is cancelled, not left to run out its lease.
TEST_P(CupsQueues, SigtermCancelsTheSubscription) {
  auto* client = Start();
  Connection c;
  Connect(&c);
  ASSERT_FALSE(pt::SubscriptionIds(cupsd).empty());
  ASSERT_EQ(kill(pt::ChildProcessId(client), SIGTERM), 0);
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  EXPECT_TRUE(pt::SubscriptionIds(cupsd).empty());
}

INSTANTIATE_TEST_SUITE_P(PushedAndPulled, CupsQueues, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Pushed" : "Pulled";
                         });

}  // namespace
}  // namespace scenario

// Printer and queue changes, while connected and between connections, and the
// wait for a local event after the server closed the connection in order.
#include <cstdio>

#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

PrinterFile Gamma() {
  return PrinterFile{"Gamma", "Gamma Driver", "IP_10.0.0.7:9200", "0", "0", "0"};
}

std::vector<std::string> EnumPrinterNames(const Message& message) {
  std::vector<std::string> names;
  for (const auto& group : EnumGroups(message)) {
    for (const std::string& line : group) {
      if (line.rfind("PrinterName=", 0) == 0) names.push_back(line.substr(12));
    }
  }
  return names;
}

std::vector<std::string> QueueLines(const Opening& opening) {
  std::vector<std::string> lines;
  for (const Message* m : opening.All("QUEUE")) {
    lines.push_back(m->header + " " + KeyValue(*m, "PrinterName"));
  }
  return lines;
}

// The server closes in order and waits until the client has closed its side too,
// so that the client is done with the connection.
void CloseInOrder(Connection& c) {
  plat::net::Shutdown(c.socket, plat::net::kShutdownSend);
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs));
  CloseConnection(&c);
}

// Two poll intervals of a second, at the longest: a change the poll saw is
// reported by then.
constexpr uint32_t kPollSettleMs = 2500;
// A client that takes a close for a failure with MaxTime 0, or keeps no pause,
// tries again at once: within this, long before any back-off of the settings.
constexpr uint32_t kAtOnceMs = 500;

// The list polled every 100 ms; the test of the attempt after an orderly close
// keeps the real second.
class Changes : public ClientScenario {
 protected:
  void SetUp() override {
    ClientScenario::SetUp();
    UseTwoPrinters();
    UseSettings({Number("EnumPoll", 1), Number("EnumPollMs", 100)});
  }
};

TEST_F(Changes, AfterAnOrderlyCloseOnlyALocalEventStartsTheNextAttempt) {
  UseDefault("EnumPollMs");
  UseSettings({Number("MaxTime", 0)});
  Start();
  Connection first;
  Connect(&first);
  CloseInOrder(first);
  EXPECT_FALSE(ConnectionPending(server, kAtOnceMs)) << "connected again without a local event";

  WritePrinter(world, Gamma());
  uint64_t changedAt = plat::GetTickCount();
  Connection second;
  Opening opening;
  Connect(&second, &opening);
  // The poll runs every second; the attempt follows it at once.
  EXPECT_LT(plat::GetTickCount() - changedAt, 4000u);
  const Message* enumMessage = opening.Find("ENUM DEVICE");
  ASSERT_NE(enumMessage, nullptr);
  EXPECT_EQ(EnumPrinterNames(*enumMessage), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

// Adds Gamma and reads the ENUM that reports it. The poll thread builds the list it
// compares with when it starts, beside the opening sequence; a change made before
// that list exists is part of it and sends nothing. Then the change is undone,
// which the poll does report, and made again.
void AddGammaAndReadEnum(const World& world, Connection& c, Message* m) {
  WritePrinter(world, Gamma());
  if (!ReadMessage(c, m, kPollSettleMs)) {
    RemovePrinter(world, "Gamma");
    ASSERT_TRUE(ReadMessage(c, m, kWaitMs));
    ASSERT_EQ(EnumPrinterNames(*m), (std::vector<std::string>{"Alpha", "Beta"})) << m->raw;
    WritePrinter(world, Gamma());
    ASSERT_TRUE(ReadMessage(c, m, kWaitMs));
  }
}

TEST_F(Changes, APrinterChangeWhileConnectedSendsEnum) {
  Start();
  Connection c;
  Connect(&c);
  Message m;
  AddGammaAndReadEnum(world, c, &m);
  ASSERT_EQ(m.header, "ENUM DEVICE") << m.raw;
  EXPECT_EQ(EnumPrinterNames(m), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(KeyValue(EnumGroups(m)[2], "PortNumber"), "9200");

  RemovePrinter(world, "Alpha");
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  ASSERT_EQ(m.header, "ENUM DEVICE") << m.raw;
  EXPECT_EQ(EnumPrinterNames(m), (std::vector<std::string>{"Beta", "Gamma"}));
}

// While an alert has arrived only in part, the client goes on serving its own
// events, and then reads the rest of the alert.
TEST_F(Changes, APrinterChangeDuringAnIncompleteAlertSendsEnum) {
  auto* client = Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(SendBytes(c, "SYSTRAY_TEXT\r\n\r\nALERT SHOW\r\nId=1\r\n"));
  ASSERT_EQ(WaitForLogLines(world, "plInit ", 1, kWaitMs).size(), 1u);
  Message m;
  AddGammaAndReadEnum(world, c, &m);
  ASSERT_EQ(m.header, "ENUM DEVICE") << m.raw;
  EXPECT_EQ(EnumPrinterNames(m), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

  ASSERT_TRUE(SendBytes(c, "ShortDescription=Jam\r\n\r\n"));
  auto shown = WaitForLogLines(world, "plShow ", 1, kWaitMs);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("plShow id=1 "), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("shortDescription=\"Jam\""), std::string::npos) << shown[0];
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

TEST_F(Changes, APrinterChangeDuringTheBackOffStartsAnAttemptAtOnce) {
  UseSettings({Number("MaxTime", 60)});
  Start();
  Connection first;
  Connect(&first);
  SendBytes(first, "HELLO\r\n");
  ASSERT_TRUE(WaitPeerClosed(first, kWaitMs));
  CloseConnection(&first);
  // The back-off after this failure is 15 seconds.
  EXPECT_FALSE(ConnectionPending(server, kAtOnceMs)) << "no pause after the failure";

  WritePrinter(world, Gamma());
  uint64_t changedAt = plat::GetTickCount();
  Connection second;
  Connect(&second);
  EXPECT_LT(plat::GetTickCount() - changedAt, 4000u);
}

TEST_F(Changes, AQueueChangeWhileConnectedSendsQueue) {
  Start();
  Connection c;
  Connect(&c);
  PrinterFile beta = Beta();
  beta.status = "0x400";
  WritePrinter(world, beta);
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.raw,
            "QUEUE PRINTING\r\nPrinterName=Beta\r\nDriverName=Beta Driver\r\n"
            "PortName=127.0.0.1\r\n\r\n");

  beta.status = "0";
  WritePrinter(world, beta);
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.header, "QUEUE IDLE");
  EXPECT_EQ(KeyValue(m, "PrinterName"), "Beta");
}

TEST_F(Changes, AQueueChangeWhileDisconnectedIsSentInTheNextOpening) {
  UseSettings({Number("MaxTime", 0)});
  Start();
  Connection first;
  Opening opening;
  Connect(&first, &opening);
  EXPECT_EQ(QueueLines(opening),
            (std::vector<std::string>{"QUEUE IDLE Alpha", "QUEUE PAUSED Beta"}));
  CloseInOrder(first);
  EXPECT_FALSE(ConnectionPending(server, kAtOnceMs)) << "connected again without a local event";

  PrinterFile alpha = Alpha();
  alpha.status = "0x400";
  WritePrinter(world, alpha);
  uint64_t changedAt = plat::GetTickCount();
  Connection second;
  Connect(&second, &opening);
  EXPECT_LT(plat::GetTickCount() - changedAt, 4000u);
  EXPECT_EQ(QueueLines(opening),
            (std::vector<std::string>{"QUEUE PRINTING Alpha", "QUEUE PAUSED Beta"}));
  // Nothing of the change is sent again on the new connection: what comes next
  // is the next change.
  PrinterFile beta = Beta();
  beta.status = "0";
  WritePrinter(world, beta);
  Message m;
  ASSERT_TRUE(ReadMessage(second, &m, kWaitMs));
  EXPECT_EQ(m.header, "QUEUE IDLE") << m.raw;
  EXPECT_EQ(KeyValue(m, "PrinterName"), "Beta") << m.raw;
}

// Five hundred printers: every one in the opening, and a change of the last one
// reaches the wire as its QUEUE alone, whatever the printers before it.
TEST_F(ClientScenario, TheLastOfFiveHundredPrintersSendsItsChange) {
  constexpr int kCount = 500;
  auto printer = [](int i, const std::string& status) {
    char name[8];
    std::snprintf(name, sizeof name, "P%03d", i);
    return PrinterFile{name, "Driver", "LPT1:", "0", status, "0"};
  };
  for (int i = 0; i < kCount; ++i)
    WritePrinter(world, printer(i, "0"));
  Start();
  Connection c;
  Opening opening;
  Connect(&c, &opening);
  ASSERT_EQ(opening.All("QUEUE IDLE").size(), static_cast<size_t>(kCount));

  WritePrinter(world, printer(kCount - 1, "0x400"));
  Message m;
  ASSERT_TRUE(ReadMessage(c, &m, kWaitMs));
  EXPECT_EQ(m.raw,
            "QUEUE PRINTING\r\nPrinterName=P499\r\nDriverName=Driver\r\n"
            "PortName=LPT1:\r\n\r\n");
  EXPECT_FALSE(ReadMessage(c, &m, 500)) << m.raw;
}

}  // namespace
}  // namespace scenario

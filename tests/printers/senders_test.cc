// The bytes each outgoing message puts on a connected socket, and the code each
// failure gives.
#include <gtest/gtest.h>

#include <string>

#include "client/base/allocation.h"
#include "client/protocol/senders.h"
#include "client/base/text_conversion.h"
#include "tests/printers/socket_pair.h"

namespace {

using pelorin::CopyText;
using pelorin::PrinterRecord;
using pelorin::QueueRecord;

// Sends messages over a loopback socket pair and compares the bytes that arrive, and the code
// returned, with literals. Printer copies texts into a record and EnumGroup spells the bytes such
// a record should give. Draining a pair shuts down its sending side, so a pair is drained last and
// a new one serves the next exchange. The Outbox test then covers lines that are gathered and sent
// later.
PrinterRecord Printer(const char16_t* name, const char16_t* driver, const char16_t* port,
                      int32_t number, uint32_t type, uint32_t isDefault, uint32_t isShared) {
  PrinterRecord record;
  record.printerName = CopyText(name);
  record.driverName = CopyText(driver);
  record.portName = CopyText(port);
  record.portNumber = number;
  record.portType = type;
  record.isDefault = isDefault;
  record.isShared = isShared;
  return record;
}

// Ends with one CR LF after isShared; the empty line that closes the enumeration comes from
// SendEnumEnd, so a caller joins the groups and adds it once.
std::string EnumGroup(const std::string& name, const std::string& driver, const std::string& port,
                      const std::string& number, const std::string& type, const std::string& dflt,
                      const std::string& shared) {
  return "ENUM DEVICE\r\nPrinterName=" + name + "\r\nDriverName=" + driver +
         "\r\nPortName=" + port + "\r\nPortNumber=" + number + "\r\nPortType=" + type +
         "\r\nisDefault=" + dflt + "\r\nisShared=" + shared + "\r\n";
}

TEST(Senders, FixedMessagesPutTheirExactLines) {
  struct Case {
    int (*send)(plat::net::Socket);
    const char* bytes;
  } cases[] = {
      {&pelorin::SendVersion, "VERSION 100\r\n\r\n"},
      {&pelorin::SendGetSysTrayText, "GET SYSTRAY_TEXT\r\n\r\n"},
      {&pelorin::SendGetAlertsOnOff, "GET ALERTS_ON_OFF\r\n\r\n"},
      {&pelorin::SendApmSuspend, "APM SUSPEND\r\n\r\n"},
      {&pelorin::SendApmResume, "APM RESUME\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(c.send(pair.client()), 0);
    EXPECT_EQ(pair.Drain(), c.bytes);
  }
}

TEST(Senders, GetIconNamesTheDriverInUtf8) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  // U+00E9 goes out as the two bytes C3 A9 and U+4E2D as the three bytes E4 B8 AD.
  EXPECT_EQ(pelorin::SendGetIcon(pair.client(), u"Laser \u00e9\u4e2d"), 0);
  EXPECT_EQ(pair.Drain(), "GET ICON\r\nType=BMP\r\nDriverName=Laser \xc3\xa9\xe4\xb8\xad\r\n\r\n");
}

TEST(Senders, EnumWithNoneOneAndThreePrinters) {
  {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pelorin::SendEnumEnd(pair.client(), 0), 0);
    EXPECT_EQ(pair.Drain(), "ENUM NODEVICE\r\n\r\n");
  }
  // The second record has isShared 8, which must still give "true": being nonzero counts, not
  // being 1. The third has port number -5, which must keep its sign.
  PrinterRecord printers[] = {
      Printer(u"Office", u"PS Driver", u"10.0.0.5", 9100, 0, 1, 0),
      Printer(u"Caf\u00e9", u"PCL", u"LPT1:", 0, 1, 0, 8),
      Printer(u"Back", u"Raw", u"host", -5, 0, 0, 1),
  };
  const std::string groups[] = {
      EnumGroup("Office", "PS Driver", "10.0.0.5", "9100", "NETWORK", "true", "false"),
      EnumGroup("Caf\xc3\xa9", "PCL", "LPT1:", "0", "DIRECT", "false", "true"),
      EnumGroup("Back", "Raw", "host", "-5", "NETWORK", "false", "true"),
  };
  for (uint32_t count : {1u, 3u}) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    std::string expected;
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(pelorin::SendEnumDevice(pair.client(), printers[i]), 0);
      expected += groups[i];
    }
    EXPECT_EQ(pelorin::SendEnumEnd(pair.client(), count), 0);
    EXPECT_EQ(pair.Drain(), expected + "\r\n") << count;
  }
}

TEST(Senders, QueueStateWords) {
  struct Case {
    // States outside 0 to 2 fall back to IDLE on both sides, as 3 and -1 show.
    int32_t state;
    const char* word;
  } cases[] = {{0, "IDLE"}, {1, "PAUSED"}, {2, "PRINTING"}, {3, "IDLE"}, {-1, "IDLE"}};
  for (const Case& c : cases) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pelorin::SendQueue(pair.client(), QueueRecord{u"P1", u"D1", u"1.2.3.4", c.state}), 0);
    EXPECT_EQ(pair.Drain(), std::string("QUEUE ") + c.word +
                                "\r\nPrinterName=P1\r\nDriverName=D1\r\nPortName=1.2.3.4\r\n\r\n")
        << c.state;
  }
}

TEST(Senders, MissingNamesSendNothing) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  // A missing driver, port or printer name gives the same code 65. These calls share one socket,
  // so the empty Drain at the end also shows that no first line goes out before the names are
  // known to be good.
  EXPECT_EQ(pelorin::SendQueue(pair.client(), QueueRecord{u"P", nullptr, u"x", 0}), 65);
  EXPECT_EQ(pelorin::SendQueue(pair.client(), QueueRecord{u"P", u"D", nullptr, 0}), 65);
  EXPECT_EQ(pelorin::SendEnumDevice(pair.client(), Printer(nullptr, u"D", u"x", 0, 0, 0, 0)), 65);
  EXPECT_EQ(pelorin::SendGetIcon(pair.client(), nullptr), 1);
  // A name whose conversion finds no memory: the first, the second and the third.
  PrinterRecord printer = Printer(u"P", u"D", u"x", 0, 0, 0, 0);
  // skip is how many allocations succeed before one fails, so 0, 1 and 2 hit the three names in
  // turn. The record is built before a failure is armed, so that its own copies are not what
  // fails.
  for (int skip = 0; skip < 3; ++skip) {
    pelorin::FailAllocationsForTesting(skip, 1);
    EXPECT_EQ(pelorin::SendQueue(pair.client(), QueueRecord{u"P", u"D", u"x", 0}), 65) << skip;
    pelorin::FailAllocationsForTesting(skip, 1);
    EXPECT_EQ(pelorin::SendEnumDevice(pair.client(), printer), 65) << skip;
  }
  pelorin::FailAllocationsForTesting(0, 1);
  EXPECT_EQ(pelorin::SendGetIcon(pair.client(), u"D"), 1);
  pelorin::ResetAllocationFailuresForTesting();
  EXPECT_EQ(pair.Drain(), "");
}

// A line of exactly 4000 bytes with CR LF fits; one more byte does not, and that
// line's code comes back with nothing of the line sent. ENUM DEVICE and QUEUE send
// nothing of a message with a line that does not fit, and say it was left out.
TEST(Senders, LongLinesGiveTheirLinesCode) {
  // "PrinterName=" is 12 bytes, so fits has 4000 - 2 - 12 = 3986 letters. Five more are added
  // because other labels are shorter: a PortName line is then 9 + 3991 + 2 = 4002 bytes, where one
  // more letter would give 3998 and fit.
  std::u16string fits(4000 - 2 - std::string("PrinterName=").size(), u'a');
  std::u16string tooLong = fits + u"bbbbb";
  {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pelorin::SendQueue(pair.client(), QueueRecord{fits.c_str(), u"D", u"p", 0}), 0);
    std::string got = pair.Drain();
    EXPECT_EQ(got.size(),
              std::string("QUEUE IDLE\r\n\r\nDriverName=D\r\nPortName=p\r\n").size() + 4000);
  }
  struct Case {
    const char* what;
    int code;
    // What arrives in spite of the failure: GET ICON has sent two lines before its driver line
    // fails, while QUEUE and ENUM DEVICE hold everything back.
    std::string before;
  } cases[] = {
      {"queue printer", 61, ""},
      {"queue driver", 62, ""},
      {"enum port", 53, ""},
      {"icon driver", -72, "GET ICON\r\nType=BMP\r\n"},
  };
  for (const Case& c : cases) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    std::string what = c.what;
    int got = 0;
    bool leftOut = false;
    if (what == "queue printer") {
      got =
          pelorin::SendQueue(pair.client(), QueueRecord{tooLong.c_str(), u"D", u"p", 0}, &leftOut);
      EXPECT_TRUE(leftOut);
    } else if (what == "queue driver") {
      got =
          pelorin::SendQueue(pair.client(), QueueRecord{u"a", tooLong.c_str(), u"p", 0}, &leftOut);
      EXPECT_TRUE(leftOut);
    } else if (what == "enum port") {
      bool leftOut = false;
      got = pelorin::SendEnumDevice(pair.client(), Printer(u"a", u"a", tooLong.c_str(), 0, 0, 0, 0),
                                    &leftOut);
      EXPECT_TRUE(leftOut);
    } else {
      got = pelorin::SendGetIcon(pair.client(), tooLong.c_str());
    }
    EXPECT_EQ(got, c.code) << what;
    EXPECT_EQ(pair.Drain(), c.before) << what;
  }
}

TEST(Senders, LineOnAClosedSocketFails) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  plat::net::Shutdown(pair.client(), plat::net::kShutdownSend);
  EXPECT_EQ(pelorin::SendVersion(pair.client()), 75);
  EXPECT_EQ(pelorin::SendEnumEnd(pair.client(), 0), 69);
  // The code depends on the count: 69 for the NODEVICE message, 68 for the empty line after
  // devices.
  EXPECT_EQ(pelorin::SendEnumEnd(pair.client(), 2), 68);
  EXPECT_EQ(pelorin::SendQueue(pair.client(), QueueRecord{u"a", u"b", u"c", 0}), 60);
  // Starts true so that false can only come from the call: a line that failed to send was not left
  // out for its length.
  bool leftOut = true;
  EXPECT_EQ(pelorin::SendEnumDevice(pair.client(), Printer(u"a", u"b", u"c", 0, 0, 0, 0), &leftOut),
            50);
  EXPECT_FALSE(leftOut);
}

// Gathered lines put the same bytes on the wire as lines sent one by one, across
// the outbox's own sends; a failed send gives the code of the first line that
// did not go out, and nothing after it goes.
TEST(Outbox, GatheredLinesKeepTheirBytesAndTheFailingLinesCode) {
  {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    pelorin::Outbox out(pair.client());
    std::string expected;
    // Values of 0 to 96 letters vary where a line meets the outbox's end. The lines make 76830
    // bytes, several times what it holds, so it has to send before Flush is called.
    for (int i = 0; i < 1500; ++i) {
      std::string value(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
      ASSERT_EQ(out.Add("K=", value.c_str(), 100 + i), 0);
      expected += "K=" + value + "\r\n";
    }
    EXPECT_EQ(out.Flush(), 0);
    EXPECT_EQ(pair.Drain(), expected);
  }
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  pelorin::Outbox out(pair.client());
  // 1002 bytes a line: sixteen fill the outbox, and the seventeenth sends them.
  std::string value(998, 'v');
  std::string sent;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(out.Add("K=", value.c_str(), i), 0);
    if (i < 16) sent += "K=" + value + "\r\n";
  }
  plat::net::Shutdown(pair.client(), plat::net::kShutdownSend);
  EXPECT_EQ(out.Flush(), 16);
  // The failure sticks: a later line is refused with the same 16, not with its own 99.
  EXPECT_EQ(out.Add("K=", "v", 99), 16);
  EXPECT_EQ(pair.Drain(), sent);
}

}  // namespace

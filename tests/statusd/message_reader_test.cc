#include "modules/statusd/message_reader.h"

#include <gtest/gtest.h>

namespace statusd {
namespace {

// Feeds the bytes in pieces of the given size and collects every message.
std::vector<ReceivedMessage> ReadAll(std::string_view bytes, size_t piece) {
  MessageReader reader;
  std::vector<ReceivedMessage> out;
  for (size_t i = 0; i < bytes.size(); i += piece) {
    FeedBytes(reader, bytes.data() + i, std::min(piece, bytes.size() - i));
    ReceivedMessage m;
    while (TakeMessage(reader, &m) == 1)
      out.push_back(m);
  }
  return out;
}

constexpr std::string_view kOpening =
    "VERSION 100\r\n\r\n"
    "LOCALE de-de\r\n\r\n"
    "GET SYSTRAY_TEXT\r\n\r\n"
    "ENUM DEVICE\r\nPrinterName=Office\r\nDriverName=Laser 5\r\n"
    "ENUM DEVICE\r\nPrinterName=Hall\r\nDriverName=Ink 2\r\n\r\n"
    "QUEUE IDLE\r\nPrinterName=Office\r\nDriverName=Laser 5\r\nPortName=IP_10.0.0.5\r\n\r\n";

TEST(MessageReader, AssemblesTheSameMessagesFromPiecesOfAnySize) {
  for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, kOpening.size()}) {
    SCOPED_TRACE(piece);
    std::vector<ReceivedMessage> m = ReadAll(kOpening, piece);
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(HeaderOf(m[0]), "VERSION 100");
    EXPECT_TRUE(m[0].groups[0].keys.empty());
    EXPECT_EQ(HeaderOf(m[1]), "LOCALE de-de");
    EXPECT_EQ(HeaderOf(m[2]), "GET SYSTRAY_TEXT");
    // The device list is one message of two groups, ended by its one empty line.
    ASSERT_EQ(m[3].groups.size(), 2u);
    EXPECT_EQ(m[3].groups[0].header, "ENUM DEVICE");
    EXPECT_EQ(m[3].groups[0].keys,
              (std::vector<std::string>{"PrinterName=Office", "DriverName=Laser 5"}));
    EXPECT_EQ(m[3].groups[1].keys,
              (std::vector<std::string>{"PrinterName=Hall", "DriverName=Ink 2"}));
    ASSERT_EQ(m[4].groups.size(), 1u);
    EXPECT_EQ(m[4].groups[0].keys.size(), 3u);
  }
}

TEST(MessageReader, LineEnds) {
  struct Case {
    std::string_view bytes;
    std::vector<std::string> headers;
  };
  const Case cases[] = {
      {"QUIT\r\n\r\n", {"QUIT"}},
      {"QUIT\n\n", {"QUIT"}},
      // A lone CR ends a line once the next byte shows it is not CR LF.
      {"QUIT\r\rVERSION 100\r\n\r\n", {"QUIT", "VERSION 100"}},
      // A CR as the last byte held waits: the message is not complete yet.
      {"QUIT\r\n\r", {}},
      {"ENUM NODEVICE\r\n\r\n", {"ENUM NODEVICE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes));
    std::vector<std::string> headers;
    for (const ReceivedMessage& m : ReadAll(c.bytes, c.bytes.size())) {
      headers.push_back(HeaderOf(m));
    }
    EXPECT_EQ(headers, c.headers);
  }
}

TEST(MessageReader, ValuesStandAsReceived) {
  std::vector<ReceivedMessage> m =
      ReadAll("GET ICON\r\nType=BMP\r\nDriverName= Laser \xC3\xA9 \r\nEmpty=\r\n\r\n", 5);
  ASSERT_EQ(m.size(), 1u);
  const std::string* driver = FindKey(m[0], "DriverName=");
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(*driver, "DriverName= Laser \xC3\xA9 ");
  EXPECT_NE(FindKey(m[0], "Empty="), nullptr);
  EXPECT_EQ(FindKey(m[0], "Missing="), nullptr);
}

TEST(MessageReader, StrayEmptyLineIsReportedAsItsOwnMessage) {
  std::vector<ReceivedMessage> m = ReadAll("\r\nVERSION 100\r\n\r\n", 1);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(HeaderOf(m[0]), "");
  EXPECT_EQ(FormatReceived(m[0]), "<- (empty line)\n");
  EXPECT_EQ(HeaderOf(m[1]), "VERSION 100");
}

TEST(MessageReader, RefusesAMessageWithoutEnd) {
  MessageReader reader;
  std::string line = "PrinterName=" + std::string(1000, 'x') + "\r\n";
  FeedBytes(reader, "ENUM DEVICE\r\n", 13);
  ReceivedMessage m;
  int rc = 0;
  for (size_t total = 0; total <= kMaxMessageBytes && rc == 0; total += line.size()) {
    FeedBytes(reader, line.data(), line.size());
    rc = TakeMessage(reader, &m);
  }
  EXPECT_EQ(rc, -1);
  // Also a single line that never ends.
  MessageReader endless;
  std::string chunk(64 * 1024, 'y');
  rc = 0;
  for (size_t total = 0; total <= kMaxMessageBytes && rc == 0; total += chunk.size()) {
    FeedBytes(endless, chunk.data(), chunk.size());
    rc = TakeMessage(endless, &m);
  }
  EXPECT_EQ(rc, -1);
}

TEST(MessageReader, FormatsBlocksForPeople) {
  std::vector<ReceivedMessage> m =
      ReadAll("ENUM DEVICE\r\nPrinterName=A\x01\r\nENUM DEVICE\r\nPrinterName=B\r\n\r\n", 4);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(FormatReceived(m[0]),
            "<- ENUM DEVICE\n"
            "     PrinterName=A\\x01\n"
            "<+ ENUM DEVICE\n"
            "     PrinterName=B\n");
  EXPECT_EQ(FormatSent("ALERT SHOW\r\nId=7\r\n\r\n"), "-> ALERT SHOW\n     Id=7\n");
  EXPECT_EQ(FormatSent("QUIT\r\n"), "-> QUIT\n");
  EXPECT_EQ(FormatSent("\r\n"), "-> (empty line)\n");
}

}  // namespace
}  // namespace statusd

// The printer list built from the spool directory and the port information
// component's stand-in: order, dropped printers, default detection, flags, port
// kinds and name resolution, and the retries of the sized enumeration.
#include <string>
#include <vector>

#include "tests/printers/printers_fixture_posix.h"

namespace {

using pelorin::PrinterRecord;

TEST_F(PrintersTest, ListKeepsSpoolerOrderAndLeavesNoGap) {
  WritePrinter("a", "First", "IP_10.0.0.1");
  WritePrinter("b", "Unknown", "nothing-known");
  WritePrinter("c", "Third", "LPT1:", "attributes=0x8\n");
  BuiltList built;
  ASSERT_EQ(built.count, 2u);
  ASSERT_EQ(built.list->count, 2u);
  EXPECT_EQ(Utf8(built[0].printerName.get()), "First");
  EXPECT_EQ(Utf8(built[0].driverName.get()), "Driver");
  EXPECT_EQ(built[0].isShared, 0u);
  EXPECT_EQ(Utf8(built[1].printerName.get()), "Third");
  EXPECT_NE(built[1].isShared, 0u);
}

TEST_F(PrintersTest, NoPrintersOrNoneClassified) {
  {
    BuiltList built;
    EXPECT_EQ(built.count, 0u);
  }
  WritePrinter("a", "Unknown", "weird-port");
  BuiltList built;
  EXPECT_EQ(built.count, 0u);
}

TEST_F(PrintersTest, PortKinds) {
  struct Case {
    const char* port;
    const char* text;
    int32_t number;
    uint32_t type;
  } cases[] = {
      {"IP_10.1.2.3", "10.1.2.3", 9100, pelorin::kPortTypeNetwork},
      {"IP_10.1.2.3:9101", "10.1.2.3", 9101, pelorin::kPortTypeNetwork},
      {"socket://127.0.0.1:9200", "127.0.0.1", 9200, pelorin::kPortTypeNetwork},
      {"lpd://localhost/queue", "127.0.0.1", 515, pelorin::kPortTypeNetwork},
      {"socket://127.0.0.1", "127.0.0.1", 9100, pelorin::kPortTypeNetwork},
      {"ipp://printer.invalid/ipp", "printer.invalid", 631, pelorin::kPortTypeNetwork},
      {"ipps://127.0.0.1/ipp", "127.0.0.1", 631, pelorin::kPortTypeNetwork},
      {"http://127.0.0.1:8080/", "127.0.0.1", 8080, pelorin::kPortTypeNetwork},
      {"https://127.0.0.1/print", "127.0.0.1", 443, pelorin::kPortTypeNetwork},
      {"usb://Maker/Model", "usb://Maker/Model", 0, pelorin::kPortTypeDirect},
      {"parallel:/dev/lp0", "parallel:/dev/lp0", 0, pelorin::kPortTypeDirect},
      {"file:/tmp/out.prn", "file:/tmp/out.prn", 0, pelorin::kPortTypeDirect},
      {"LPT1:", "LPT1:", 0, pelorin::kPortTypeDirect},
      {"COM2:", "COM2:", 0, pelorin::kPortTypeDirect},
      {"USB001", "USB001", 0, pelorin::kPortTypeDirect},
  };
  for (const Case& c : cases) {
    WritePrinter("p", "P", c.port);
    BuiltList built;
    ASSERT_EQ(built.count, 1u) << c.port;
    EXPECT_EQ(Utf8(built[0].portName.get()), c.text) << c.port;
    EXPECT_EQ(built[0].portNumber, c.number) << c.port;
    EXPECT_EQ(built[0].portType, c.type) << c.port;
  }
}

TEST_F(PrintersTest, LongPortTextIsCutTo255Units) {
  std::string port = "file:/" + std::string(300, 'x');
  WritePrinter("p", "P", port);
  BuiltList built;
  ASSERT_EQ(built.count, 1u);
  EXPECT_EQ(Utf8(built[0].portName.get()), port.substr(0, 255));
}

TEST_F(PrintersTest, DefaultDetection) {
  struct Case {
    const char* what;
    const char* defaultEntry;  // null: no default file, so the ",,," default applies
    std::vector<uint32_t> attributes;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"named", "Two,winspool,IP_1.1.1.1", {0, 0, 0}, {0, 1, 0}},
      {"whole entry without comma", "Three", {0, 0, 0}, {0, 0, 1}},
      {"other letter case", "two,winspool,x", {0, 0, 0}, {0, 0, 0}},
      {"attribute before the name", "Three,w,x", {0, 4, 0}, {0, 1, 0}},
      {"commas only", ",,,", {4, 0, 0}, {0, 0, 0}},
      {"missing entry", nullptr, {0, 4, 0}, {0, 0, 0}},
      {"empty entry", "", {0, 4, 4}, {0, 1, 0}},
      {"no name before the comma", ",winspool,x", {4, 0, 0}, {0, 0, 0}},
  };
  const char* names[] = {"One", "Two", "Three"};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      WritePrinter(std::string(1, static_cast<char>('a' + i)), names[i],
                   "LPT1:", "attributes=" + std::to_string(c.attributes[i]) + "\n");
    }
    std::filesystem::remove(spool_.root() / "default");
    if (c.defaultEntry != nullptr) WriteDefault(c.defaultEntry);
    BuiltList built;
    ASSERT_EQ(built.count, 3u) << c.what;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(built[i].isDefault, c.expected[i]) << c.what << " " << i;
  }
}

TEST_F(PrintersTest, OnlyTheFirstOfTwoEqualNamesIsDefault) {
  WritePrinter("a", "Same", "LPT1:");
  WritePrinter("b", "Same", "LPT2:");
  WriteDefault("Same,winspool,LPT1:");
  BuiltList built;
  ASSERT_EQ(built.count, 2u);
  EXPECT_EQ(built[0].isDefault, 1u);
  EXPECT_EQ(built[1].isDefault, 0u);
}

TEST_F(PrintersTest, NineXFamilyConvertsAnsiNamesAndIgnoresTheProfile) {
  Use9x();
  EXPECT_FALSE(pelorin::IsNtPlatform());
  WritePrinter("a", "Alpha", "LPT1:");
  WritePrinter("b", "Beta", "LPT2:", "attributes=4\n");
  WriteDefault("Alpha,winspool,LPT1:");
  BuiltList built;
  ASSERT_EQ(built.count, 2u);
  EXPECT_EQ(Utf8(built[0].printerName.get()), "Alpha");
  EXPECT_EQ(built[0].isDefault, 0u);
  EXPECT_EQ(built[1].isDefault, 1u);
}

TEST_F(PrintersTest, PlatformAnswerIsKept) {
  EXPECT_TRUE(pelorin::IsNtPlatform());
  ScopedEnvVar later("PELORIN_PLATFORM", "9x");
  EXPECT_TRUE(pelorin::IsNtPlatform());
}

TEST_F(PrintersTest, InsufficientBufferRetries) {
  WritePrinter("a", "Only", "LPT1:");
  plat::spool::ForceInsufficientBufferForTesting(3);
  {
    pelorin::SpoolerPrinters printers;
    EXPECT_EQ(pelorin::EnumerateSpoolerPrinters(&printers), 0u);
    EXPECT_EQ(printers.count, 1u);
  }
  plat::spool::ForceInsufficientBufferForTesting(4);
  pelorin::SpoolerPrinters printers;
  EXPECT_EQ(pelorin::EnumerateSpoolerPrinters(&printers), plat::kErrorInsufficientBuffer);
  EXPECT_EQ(printers.count, 0u);
  plat::spool::ForceInsufficientBufferForTesting(0);
  BuiltList built;
  EXPECT_EQ(built.count, 1u);
}

}  // namespace

// The spooler's contract on both systems. Natively the spooler is a spool
// directory with two printers; under Wine it is the system's, which may have
// none, and cases that need a printer are skipped there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/spooler.h"
#include "platform/testing/spooler_for_testing.h"
#include "tests/platform/temp_spool_dir.h"

namespace {

namespace spool = plat::spool;

constexpr uint32_t kFlags = spool::PRINTER_ENUM_LOCAL | spool::PRINTER_ENUM_CONNECTIONS;

class SpoolerContract : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Replace(dir_.Printer("a.printer"), "name=Alpha\ndriver=Alpha Driver\nport=IP_10.0.0.5\n");
    dir_.Replace(dir_.Printer("b.printer"), "name=Beta\ndriver=Beta Driver\nport=usb:\n");
  }
  TempSpoolDir dir_;
};

template <typename Char>
bool Enum(void* buffer, uint32_t size, uint32_t* needed, uint32_t* returned) {
  if constexpr (sizeof(Char) == 1) {
    return spool::EnumPrintersAnsi(kFlags, nullptr, 2, buffer, size, needed, returned);
  } else {
    return spool::EnumPrintersWide(kFlags, nullptr, 2, buffer, size, needed, returned);
  }
}

template <typename Char>
std::basic_string<Char> Ascii(const char* text) {
  return std::basic_string<Char>(text, text + std::strlen(text));
}

template <typename Info, typename Char>
void CheckSizedEnumeration(bool expectOurPrinters) {
  uint32_t needed = 12345, returned = 12345;
  bool ok = Enum<Char>(nullptr, 0, &needed, &returned);
  if (needed == 0) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(expectOurPrinters);
    GTEST_SKIP() << "the spooler has no printers";
  }
  ASSERT_FALSE(ok);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);

  std::vector<unsigned char> buffer(needed);
  uint32_t again = 0;
  EXPECT_FALSE(Enum<Char>(buffer.data(), needed - 1, &again, &returned));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  EXPECT_EQ(again, needed);

  ASSERT_TRUE(Enum<Char>(buffer.data(), needed, &again, &returned));
  ASSERT_GE(returned, 1u);
  auto inside = [&](const void* p) {
    auto* byte = static_cast<const unsigned char*>(p);
    return byte >= buffer.data() + returned * sizeof(Info) && byte < buffer.data() + needed;
  };
  auto* records = reinterpret_cast<const Info*>(buffer.data());
  for (uint32_t i = 0; i < returned; ++i) {
    EXPECT_TRUE(inside(records[i].pPrinterName)) << i;
    EXPECT_TRUE(inside(records[i].pDriverName)) << i;
    EXPECT_TRUE(inside(records[i].pPortName)) << i;
  }
  if (expectOurPrinters) {
    ASSERT_EQ(returned, 2u);
    EXPECT_EQ(std::basic_string<Char>(records[0].pPrinterName), Ascii<Char>("Alpha"));
    EXPECT_EQ(std::basic_string<Char>(records[1].pPrinterName), Ascii<Char>("Beta"));
    EXPECT_EQ(std::basic_string<Char>(records[1].pPortName), Ascii<Char>("usb:"));
  }
}

TEST_F(SpoolerContract, WideEnumerationFollowsTheSizedCallProtocol) {
  CheckSizedEnumeration<spool::PrinterInfo2W, char16_t>(dir_.honoured());
}

TEST_F(SpoolerContract, AnsiEnumerationFollowsTheSizedCallProtocol) {
  CheckSizedEnumeration<spool::PrinterInfo2A, char>(dir_.honoured());
}

TEST_F(SpoolerContract, ForcedInsufficientBufferFailsThatManySizedCalls) {
  uint32_t needed = 0, returned = 0;
  Enum<char16_t>(nullptr, 0, &needed, &returned);
  std::vector<unsigned char> buffer(needed + 512);
  const uint32_t size = static_cast<uint32_t>(buffer.size());

  spool::ForceInsufficientBufferForTesting(2);
  for (int i = 0; i < 2; ++i) {
    uint32_t reported = 0;
    EXPECT_FALSE(Enum<char16_t>(buffer.data(), size, &reported, &returned)) << i;
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
    EXPECT_EQ(reported, needed);
  }
  EXPECT_TRUE(Enum<char>(buffer.data(), size, &needed, &returned));

  // A size query is not a sized call and leaves the count alone.
  spool::ForceInsufficientBufferForTesting(1);
  Enum<char16_t>(nullptr, 0, &needed, &returned);
  EXPECT_FALSE(Enum<char16_t>(buffer.data(), size, &needed, &returned));
  EXPECT_TRUE(Enum<char16_t>(buffer.data(), size, &needed, &returned));
}

TEST_F(SpoolerContract, UnknownLevelIsRefused) {
  uint32_t needed = 0, returned = 0;
  std::vector<unsigned char> buffer(4096);
  EXPECT_FALSE(
      spool::EnumPrintersWide(kFlags, nullptr, 99, buffer.data(), 4096, &needed, &returned));
  EXPECT_EQ(plat::GetLastError(), spool::kErrorInvalidLevel);
}

TEST_F(SpoolerContract, OpeningAnUnknownPrinterFails) {
  spool::PrinterHandle printer = reinterpret_cast<spool::PrinterHandle>(&printer);
  EXPECT_FALSE(spool::OpenPrinterWide(u"Pelorin No Such Printer", &printer));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
  EXPECT_EQ(printer, nullptr);
  EXPECT_FALSE(spool::OpenPrinterAnsi("Pelorin No Such Printer", &printer));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
}

TEST_F(SpoolerContract, GetPrinterFollowsTheSizedCallProtocol) {
  uint32_t needed = 0, returned = 0;
  Enum<char16_t>(nullptr, 0, &needed, &returned);
  if (needed == 0) GTEST_SKIP() << "the spooler has no printers";
  std::vector<unsigned char> list(needed);
  ASSERT_TRUE(Enum<char16_t>(list.data(), needed, &needed, &returned));
  auto* first = reinterpret_cast<const spool::PrinterInfo2W*>(list.data());

  spool::PrinterHandle printer = nullptr;
  ASSERT_TRUE(spool::OpenPrinterWide(first->pPrinterName, &printer));
  uint32_t size = 0;
  EXPECT_FALSE(spool::GetPrinterAnsi(printer, 2, nullptr, 0, &size));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  ASSERT_GT(size, sizeof(spool::PrinterInfo2A));
  std::vector<unsigned char> buffer(size);
  uint32_t again = 0;
  EXPECT_FALSE(spool::GetPrinterAnsi(printer, 2, buffer.data(), size - 1, &again));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  ASSERT_TRUE(spool::GetPrinterAnsi(printer, 2, buffer.data(), size, &again));
  auto* info = reinterpret_cast<const spool::PrinterInfo2A*>(buffer.data());
  std::u16string wide(first->pPrinterName);
  ASSERT_EQ(std::strlen(info->pPrinterName), wide.size());
  if (dir_.honoured()) {
    EXPECT_STREQ(info->pPrinterName, "Alpha");
  }
  EXPECT_TRUE(spool::ClosePrinter(printer));
}

TEST(SpoolerProfile, MissingEntryGivesTheDefaultCutToTheCapacity) {
  struct Case {
    const char16_t* defaultText;
    uint32_t capacity;
    std::u16string text;
  } cases[] = {
      {u"abcdef", 100, u"abcdef"},
      {u"abcdef", 4, u"abc"},
      {u"abcdef", 1, u""},
      {nullptr, 100, u""},
  };
  for (const Case& c : cases) {
    char16_t out[100];
    std::fill(std::begin(out), std::end(out), u'#');
    uint32_t copied = spool::GetProfileStringWide(u"windows", u"PelorinNoSuchKey", c.defaultText,
                                                  out, c.capacity);
    EXPECT_EQ(copied, c.text.size()) << c.capacity;
    EXPECT_EQ(std::u16string(out), c.text) << c.capacity;
  }
}

}  // namespace

/*
 * Checks the IPv4 helpers: text to address, address to text, and host names to addresses. Expected
 * addresses are built by Address, so no check depends on the machine's byte order. Apart from
 * localhost, the names looked up end in .invalid and must fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/resolve.h"

namespace {

using namespace plat::net;

uint32_t Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  const unsigned char bytes[4] = {a, b, c, d};
  uint32_t address;
  // Copying the bytes keeps them in network order in memory on any host.
  std::memcpy(&address, bytes, sizeof(address));
  return address;
}

TEST(Resolve, InetAddrGivesNetworkOrderOrNone) {
  EXPECT_EQ(InetAddr("127.0.0.1"), Address(127, 0, 0, 1));
  EXPECT_EQ(InetAddr("10.20.30.40"), Address(10, 20, 30, 40));
  // The broadcast address is all ones, the same value as kInaddrNone, so this result cannot be
  // told from a failure.
  EXPECT_EQ(InetAddr("255.255.255.255"), kInaddrNone);
  EXPECT_EQ(InetAddr("printer.example"), kInaddrNone);
  EXPECT_EQ(InetAddr("10.0.0.256"), kInaddrNone);
  EXPECT_EQ(InetAddr(nullptr), kInaddrNone);
}

TEST(Resolve, InetNtoaGivesTheDottedForm) {
  EXPECT_STREQ(InetNtoa(Address(192, 168, 1, 20)).text, "192.168.1.20");
  EXPECT_STREQ(InetNtoa(kInaddrNone).text, "255.255.255.255");
  EXPECT_STREQ(InetNtoa(InetAddr("10.0.0.5")).text, "10.0.0.5");
}

TEST(Resolve, NamesAndDottedAddressesResolve) {
  uint32_t address = 0;
  ASSERT_TRUE(ResolveHostIpv4("localhost", &address));
  EXPECT_EQ(address, Address(127, 0, 0, 1));
  address = 0;
  ASSERT_TRUE(ResolveHostIpv4("127.0.0.1", &address));
  EXPECT_EQ(address, Address(127, 0, 0, 1));
}

TEST(Resolve, InvalidDomainFailsWithoutAResolver) {
  uint32_t address = 7;
  EXPECT_FALSE(ResolveHostIpv4("no-such-host.invalid", &address));
  EXPECT_FALSE(ResolveHostIpv4("NO-SUCH-HOST.INVALID.", &address));
  // A failed lookup leaves the caller's address untouched.
  EXPECT_EQ(address, 7u);
  for (const char* name : {"invalid", "a.b.invalid", "x.Invalid", "x.invalid."})
    EXPECT_TRUE(IsInvalidDomainName(name)) << name;
  for (const char* name : {"notinvalid", "invalid.example", "x.invalidx", ""})
    EXPECT_FALSE(IsInvalidDomainName(name)) << name;
}

}  // namespace

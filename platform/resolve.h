// IPv4 name resolution: inet_addr, the first address of gethostbyname, inet_ntoa.
// Addresses are in network byte order.
//
// Names under the special-use top-level domain "invalid" fail at once without
// asking a resolver, as such names always must; so a lookup of an unresolvable
// name never waits on the network. On Windows the resolver starts Windows
// Sockets for itself on first use and holds that one reference for the life of
// the process, so it works whether or not the caller has started sockets.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat::net {

// INADDR_NONE, and the address 255.255.255.255.
constexpr uint32_t kInaddrNone = 0xFFFFFFFF;

// inet_addr: a dotted IPv4 address, kInaddrNone when the text is not one.
uint32_t InetAddr(const char* text);
// The first IPv4 address of the name; false when it has none or the lookup fails.
bool ResolveHostIpv4(const char* name, uint32_t* address);

struct DottedAddress {
  char text[16];  // "255.255.255.255" and its terminator at the most
};
// inet_ntoa, into a record of the caller's instead of a shared buffer.
DottedAddress InetNtoa(uint32_t address);

// True for "invalid" and every name below it ("x.invalid", "x.invalid."), in any
// letter case.
bool IsInvalidDomainName(std::string_view name);

}  // namespace plat::net

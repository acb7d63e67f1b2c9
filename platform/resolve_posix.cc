/*
 * Turns dotted text or a host name into an IPv4 address through the C library, refusing reserved
 * names before getaddrinfo is called.
 */
#include "platform/resolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace plat::net {

uint32_t InetAddr(const char* text) {
  if (text == nullptr) return kInaddrNone;
  return inet_addr(text);
}

bool ResolveHostIpv4(const char* name, uint32_t* address) {
  if (name == nullptr || address == nullptr || IsInvalidDomainName(name)) return false;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
      *address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
      ok = true;
      break;
    }
  }
  // The address has been copied out by now, and the list must be freed whether or not an entry
  // matched.
  freeaddrinfo(found);
  return ok;
}

}  // namespace plat::net

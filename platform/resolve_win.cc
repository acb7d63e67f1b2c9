#include "platform/resolve.h"

#include <winsock2.h>

#include <cstring>
#include <mutex>

namespace plat::net {
namespace {

// gethostbyname needs Windows Sockets started; the reference taken here is
// never given back, so a later WSACleanup of the program's own cannot end it.
bool EnsureSockets() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 0), &data) == 0;
  });
  return started;
}

}  // namespace

uint32_t InetAddr(const char* text) {
  if (text == nullptr) return kInaddrNone;
  return inet_addr(text);
}

bool ResolveHostIpv4(const char* name, uint32_t* address) {
  if (name == nullptr || address == nullptr || IsInvalidDomainName(name)) return false;
  if (!EnsureSockets()) return false;
  // The result lives in per-thread storage of Windows Sockets until the next call.
  hostent* host = gethostbyname(name);
  if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != 4 ||
      host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr)
    return false;
  std::memcpy(address, host->h_addr_list[0], sizeof(*address));
  return true;
}

}  // namespace plat::net

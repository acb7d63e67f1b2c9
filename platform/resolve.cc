/*
 * Recognises names under the reserved top-level domain and formats IPv4 addresses, both as plain
 * text work that needs no resolver and no shared buffer.
 */
#include "platform/resolve.h"

#include <cstdio>

namespace plat::net {

bool IsInvalidDomainName(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  constexpr std::string_view kDomain = "invalid";
  if (name.size() < kDomain.size()) return false;
  std::string_view last = name.substr(name.size() - kDomain.size());
  for (size_t i = 0; i < kDomain.size(); ++i) {
    char c = last[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kDomain[i]) return false;
  }
  // The match must be a whole label: "x.invalid" has a dot before its last 7 characters and
  // passes, "xinvalid" does not.
  return name.size() == kDomain.size() || name[name.size() - kDomain.size() - 1] == '.';
}

DottedAddress InetNtoa(uint32_t address) {
  // Network order: the first byte in memory is the first part.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  DottedAddress out;
  std::snprintf(out.text, sizeof(out.text), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return out;
}

}  // namespace plat::net

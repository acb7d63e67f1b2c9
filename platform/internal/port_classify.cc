#include "platform/internal/port_classify.h"

namespace plat::com {
namespace {

constexpr int32_t kRawPort = 9100;
constexpr int32_t kLpdPort = 515;
constexpr int32_t kIppPort = 631;
constexpr int32_t kHttpsPort = 443;

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Case-insensitive prefix test; prefix is lower case ASCII.
bool StartsWithNoCase(std::u16string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != static_cast<char16_t>(prefix[i])) return false;
  }
  return true;
}

bool AllDigits(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Decimal 1 to 65535.
bool ParsePort(std::u16string_view text, int32_t* port) {
  if (!AllDigits(text) || text.size() > 5) return false;
  int32_t value = 0;
  for (char16_t c : text)
    value = value * 10 + (c - u'0');
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

// Four decimal parts of 0 to 255.
bool IsDottedQuad(std::u16string_view text) {
  int parts = 0;
  size_t start = 0;
  while (true) {
    size_t dot = text.find(u'.', start);
    std::u16string_view part = text.substr(
        start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
    if (!AllDigits(part) || part.size() > 3) return false;
    int value = 0;
    for (char16_t c : part)
      value = value * 10 + (c - u'0');
    if (value > 255) return false;
    ++parts;
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

PortClass IpPort(std::u16string_view rest) {
  int32_t port = kRawPort;
  size_t colon = rest.find(u':');
  std::u16string_view address = rest.substr(0, colon);
  if (colon != std::u16string_view::npos && !ParsePort(rest.substr(colon + 1), &port)) return {};
  if (!IsDottedQuad(address)) return {};
  return {kPortKindIpAddress, std::u16string(address), port};
}

// HOST[:N][/...] after the scheme's "//".
PortClass HostPort(std::u16string_view rest, int32_t defaultPort) {
  size_t end = rest.find_first_of(u"/?#");
  std::u16string_view authority = rest.substr(0, end);
  // A user name (CUPS keeps it in a device URI) is not part of the host.
  size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) authority.remove_prefix(at + 1);
  size_t colon = authority.rfind(u':');
  // A bracketed IPv6 literal holds colons of its own.
  if (colon != std::u16string_view::npos &&
      authority.find(u']', colon) != std::u16string_view::npos)
    colon = std::u16string_view::npos;
  std::u16string_view host = authority.substr(0, colon);
  int32_t port = defaultPort;
  if (colon != std::u16string_view::npos && !ParsePort(authority.substr(colon + 1), &port))
    return {};
  if (host.size() >= 2 && host.front() == u'[' && host.back() == u']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) return {};
  return {kPortKindNetworkHost, std::u16string(host), port};
}

// LPTn: and COMn:
bool IsNumberedColonPort(std::u16string_view name, std::string_view prefix) {
  if (!StartsWithNoCase(name, prefix) || name.size() < prefix.size() + 2) return false;
  if (name.back() != u':') return false;
  return AllDigits(name.substr(prefix.size(), name.size() - prefix.size() - 1));
}

bool IsDirectPort(std::u16string_view name) {
  for (std::string_view prefix : {"usb:", "parallel:", "serial:", "file:"}) {
    if (StartsWithNoCase(name, prefix)) return true;
  }
  if (IsNumberedColonPort(name, "lpt") || IsNumberedColonPort(name, "com")) return true;
  return StartsWithNoCase(name, "usb") && AllDigits(name.substr(3));
}

struct Scheme {
  std::string_view prefix;
  int32_t defaultPort;
};

constexpr Scheme kSchemes[] = {
    {"socket://", kRawPort}, {"lpd://", kLpdPort},  {"ipp://", kIppPort},
    {"ipps://", kIppPort},   {"http://", kIppPort}, {"https://", kHttpsPort},
};

}  // namespace

PortClass ClassifyPortName(std::u16string_view portName) {
  if (StartsWithNoCase(portName, "ip_")) return IpPort(portName.substr(3));
  for (const Scheme& scheme : kSchemes) {
    if (StartsWithNoCase(portName, scheme.prefix))
      return HostPort(portName.substr(scheme.prefix.size()), scheme.defaultPort);
  }
  if (IsDirectPort(portName)) return {kPortKindDirect, std::u16string(portName), 0};
  return {};
}

}  // namespace plat::com

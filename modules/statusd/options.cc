#include <cstdlib>
#include <string_view>

#include "modules/statusd/server.h"

namespace statusd {

namespace {

// Dotted IPv4 into network byte order.
bool ParseAddress(std::string_view text, uint32_t* address) {
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) {
    size_t len = 0;
    unsigned value = 0;
    while (len < text.size() && len < 4 && text[len] >= '0' && text[len] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[len] - '0');
      ++len;
    }
    if (len == 0 || len > 3 || value > 255) return false;
    bytes[i] = static_cast<unsigned char>(value);
    text.remove_prefix(len);
    if (i < 3) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return false;
  uint32_t host = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                  (uint32_t{bytes[2]} << 8) | bytes[3];
  *address = plat::net::HostToNet32(host);
  return true;
}

bool ParsePort(std::string_view text, uint16_t* port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

const char* UsageText() {
  return "usage: statusd [--port N] [--bind ADDR] [--script FILE] [--once]\n"
         "  --port N       TCP port to listen on (default 5226; 0 picks a free one)\n"
         "  --bind ADDR    IPv4 address to listen on (default 127.0.0.1)\n"
         "  --script FILE  run the commands of FILE first, then those of standard input\n"
         "  --once         end after QUIT, or at the end of the script\n"
         "Type help for the commands.\n";
}

int ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  *options = Options{};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") return 2;
    if (arg == "--once") {
      options->once = true;
    } else if (arg == "--port" && hasValue) {
      if (!ParsePort(argv[++i], &options->port)) return *error = "bad port", 1;
    } else if (arg == "--bind" && hasValue) {
      if (!ParseAddress(argv[++i], &options->bindAddress)) return *error = "bad address", 1;
      options->bindGiven = true;
    } else if (arg == "--script" && hasValue) {
      options->script = argv[++i];
    } else {
      return *error = "unknown or incomplete option: " + std::string(arg), 1;
    }
  }
  return 0;
}

}  // namespace statusd

// Classification of the spooler's port names, the logic behind the port
// information component on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::com {

// Port kind bits and the getter that gives each kind's text and number.
constexpr uint32_t kPortKindIpAddress = 0x2;    // GetNetworkAddress
constexpr uint32_t kPortKindNetworkHost = 0x4;  // GetNetworkHost
constexpr uint32_t kPortKindDirect = 0x10;      // GetDirectPort

struct PortClass {
  uint32_t kind;        // one of the bits above, 0 when the name is not recognised
  std::u16string text;  // address, host or direct port name
  int32_t number;       // port number; 0 for a direct port
};

// IP_a.b.c.d[:N]; socket://, lpd://, ipp://, ipps://, http://, https://
// [USER@]HOST[:N][/...];
// usb:, parallel:, serial:, file: ..., LPTn:, COMn:, USBnnn. Prefixes match in any letter
// case, as Windows port names do. Anything else, and a malformed address or port number
// (N must be 1 to 65535), gives kind 0.
PortClass ClassifyPortName(std::u16string_view portName);

}  // namespace plat::com

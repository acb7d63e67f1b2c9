// The system spooler's own answer for a port name of no known kind, the fallback
// of the port information component.
#pragma once

#include <string>
#include <string_view>

namespace plat::com {

// The port name that the spooler resolves portName to (on POSIX with CUPS: the
// address CUPS finds for a DNS-SD device URI); empty when it gives none.
std::u16string SpoolerResolvedPortName(std::u16string_view portName);

}  // namespace plat::com

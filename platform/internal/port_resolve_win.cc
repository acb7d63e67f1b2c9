#include "platform/internal/port_resolve.h"

namespace plat::com {

// The system spooler's port monitors name every port it lists.
std::u16string SpoolerResolvedPortName(std::u16string_view) {
  return {};
}

}  // namespace plat::com

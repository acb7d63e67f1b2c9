#include "client/protocol/protocol_ops.h"

namespace pelorin {

ProtocolOps& Ops() {
  static ProtocolOps ops = SystemProtocolOps();
  return ops;
}

void ResetProtocolOps() {
  Ops() = SystemProtocolOps();
}

}  // namespace pelorin

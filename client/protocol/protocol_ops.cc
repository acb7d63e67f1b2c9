/*
 * Holds the process's one set of operations, all null on first use.
 */
#include "client/protocol/protocol_ops.h"

namespace pelorin {

ProtocolOps& Ops() {
  static ProtocolOps ops{};
  return ops;
}

}  // namespace pelorin

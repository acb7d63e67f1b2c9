#include "client/app/event_loop.h"
#include "client/base/settings.h"
#include "client/protocol/protocol_ops.h"
#include "client/protocol/senders.h"

namespace pelorin {
namespace {

uint32_t ReadMaxBlock() {
  uint32_t maxBlock = 0;
  ReadSetting(kSettingMaxBlock, &maxBlock);
  return maxBlock;
}

}  // namespace

ProtocolOps SystemProtocolOps() {
  return ProtocolOps{&plat::net::Recv, &plat::net::LastError, &WaitForEvents, &ReadMaxBlock,
                     &SendGetIcon};
}

}  // namespace pelorin

#include "client/app/protocol_ops_system.h"

#include "client/app/event_loop.h"
#include "client/app/receive_ahead.h"
#include "client/base/settings.h"
#include "client/protocol/protocol_ops.h"
#include "client/protocol/senders.h"
#include "platform/clock.h"

namespace pelorin {
namespace {

uint32_t ReadMaxBlock() {
  uint32_t maxBlock = 0;
  ReadSetting(kSettingMaxBlock, &maxBlock);
  return maxBlock;
}

uint32_t ReadMessageTimeout() {
  uint32_t seconds = 0;
  ReadSetting(kSettingMessageTimeout, &seconds);
  return seconds;
}

}  // namespace

ProtocolOps SystemProtocolOps() {
  return ProtocolOps{&RecvAhead,    &plat::net::LastError, &WaitForEvents, &plat::GetTickCount,
                     &ReadMaxBlock, &ReadMessageTimeout,   &SendGetIcon};
}

void InstallSystemProtocolOps() {
  Ops() = SystemProtocolOps();
}

}  // namespace pelorin

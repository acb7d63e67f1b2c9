#include "client/app/protocol_ops_system.h"

#include "client/app/event_loop.h"
#include "client/app/receive_ahead.h"
#include "client/base/settings.h"
#include "client/protocol/protocol_ops.h"
#include "client/protocol/senders.h"
#include "platform/clock.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

uint32_t ReadMaxBlock() {
  uint32_t maxBlock = 0;
  ReadSetting(kSettingMaxBlock, &maxBlock);
  return maxBlock;
}

uint64_t ReadMessageTimeoutMs() {
  uint32_t seconds = 0;
  ReadSetting(kSettingMessageTimeout, &seconds);
  uint64_t ms = uint64_t{seconds} * 1000;
  if (ms == 0 || ms >= plat::kInfinite) return ms;
  // Tests may shorten a limit below its second; none is taken away.
  uint32_t shortened = ReadShortenedWait("MessageTimeoutMs", static_cast<uint32_t>(ms));
  return shortened > 0 ? shortened : ms;
}

}  // namespace

ProtocolOps SystemProtocolOps() {
  return ProtocolOps{&RecvAhead,    &plat::net::LastError, &WaitForEvents, &plat::GetTickCount,
                     &ReadMaxBlock, &ReadMessageTimeoutMs, &SendGetIcon};
}

void InstallSystemProtocolOps() {
  Ops() = SystemProtocolOps();
}

}  // namespace pelorin

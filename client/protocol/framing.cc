#include "client/protocol/framing.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "client/base/allocation.h"
#include "client/base/process_state.h"
#include "client/protocol/protocol_ops.h"
#include "platform/event.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr int kTimedOut = -1;

// The start of the message being read, while one is timed.
struct MessageTimer {
  uint64_t startedAt = 0;
  bool running = false;
};
MessageTimer timer;

// What is left of the message's time: kInfinite without a limit, 0 once it ran out.
uint32_t TimeLeftMs() {
  const ProtocolOps& ops = Ops();
  if (!timer.running) return plat::kInfinite;
  uint64_t limit = ops.messageTimeoutMs();
  if (limit == 0) return plat::kInfinite;
  uint64_t elapsed = ops.tickCount() - timer.startedAt;
  if (elapsed >= limit) return 0;
  uint64_t left = limit - elapsed;
  return left >= plat::kInfinite ? plat::kInfinite - 1 : static_cast<uint32_t>(left);
}

// FindLineEnd from the position `from` on, also telling where the cut line end
// began. The bytes before `from` hold no line end.
int CutLineEnd(char* buffer, int count, int from, int* cutAt) {
  if (count <= 0 || from >= count) return kNoPosition;
  // The first LF, and before it (but never in the last byte, whose LF may still
  // come) the first CR.
  auto* lf = static_cast<char*>(std::memchr(buffer + from, kLf, static_cast<size_t>(count - from)));
  char* crLimit = lf != nullptr ? lf : buffer + count - 1;
  auto* cr = static_cast<char*>(
      std::memchr(buffer + from, kCr, static_cast<size_t>(crLimit - (buffer + from))));
  char* end = cr != nullptr ? cr : lf;
  if (end == nullptr) return kNoPosition;
  int pos = static_cast<int>(end - buffer);
  *cutAt = pos;
  if (buffer[pos] == kCr) buffer[pos++] = '\0';
  if (buffer[pos] == kLf) buffer[pos++] = '\0';
  return pos;
}

// RecvLine, also telling where the cut line end began. *scanFrom is where the
// search resumes: each byte is looked at once, but for a last byte that may be a
// CR, which the byte after it decides.
int ReceiveLine(plat::net::Socket socket, char* buffer, int size, int* count, int* next, int* cutAt,
                int* scanFrom) {
  const ProtocolOps& ops = Ops();
  int result = 0;
  for (;;) {
    *next = CutLineEnd(buffer, *count, *scanFrom, cutAt);
    if (*next != kNoPosition) return result;
    if (*count > 0) *scanFrom = *count - 1;
    if (size - *count < 2 || State().stopRequested) return result;
    int received = ops.recv(socket, buffer + *count, size - *count);
    if (received < 0) {
      if (ops.lastError() != plat::net::kWsaEWouldBlock) return -1;
      result = WaitForMore(socket);
      if (result <= 0) return result;
      continue;
    }
    if (received == 0) return 0;
    *count += received;
    result = received;
  }
}

}  // namespace

void StartMessageTimer() {
  timer.startedAt = Ops().tickCount();
  timer.running = true;
}

void ResetMessageTimerForTesting() {
  timer = MessageTimer{};
}

int WaitForMore(plat::net::Socket socket) {
  uint32_t left = TimeLeftMs();
  if (left == 0) return kTimedOut;
  int result = Ops().waitForEvents(socket, left);
  return result == kErrWaitTimeout ? kTimedOut : result;
}

int FindLineEnd(char* buffer, int count) {
  int cutAt = 0;
  return CutLineEnd(buffer, count, 0, &cutAt);
}

int RecvLine(plat::net::Socket socket, char* buffer, int size, int* count, int* next) {
  int cutAt = 0;
  int scanFrom = 0;
  return ReceiveLine(socket, buffer, size, count, next, &cutAt, &scanFrom);
}

void BlockBufferDeleter::operator()(BlockBuffer* block) const {
  std::free(block->data);
  delete block;
}

OwnedBlockBuffer NewBlockBuffer() {
  OwnedBlockBuffer block(NewObject<BlockBuffer>());
  if (!block) return nullptr;
  block->data = ResizeBytes(nullptr, kBlockStep);
  if (block->data == nullptr) return nullptr;
  block->size = kBlockStep;
  block->capacity = kBlockStep;
  return block;
}

int LargestBlockSize(uint32_t maxBlock) {
  uint64_t steps = (static_cast<uint64_t>(maxBlock) + kBlockStep - 1) / kBlockStep;
  if (steps == 0) steps = 1;
  uint64_t size = steps * kBlockStep;
  return size > INT_MAX ? INT_MAX / kBlockStep * kBlockStep : static_cast<int>(size);
}

int GrowBlockBuffer(BlockBuffer* block, uint32_t maxBlock) {
  if (static_cast<uint32_t>(block->size) >= maxBlock) return kErrBlockIncomplete;
  // Past what a count can hold no allocation could be used either.
  if (block->size > INT_MAX - kBlockStep) return kErrBlockGrowNoMemory;
  int size = block->size + kBlockStep;
  if (size > block->capacity) {
    // Doubling, up to the largest size, so that a block is copied a few times only.
    int64_t doubled = int64_t{block->capacity} * 2;
    int capacity = static_cast<int>(
        std::max<int64_t>(size, std::min<int64_t>(doubled, LargestBlockSize(maxBlock))));
    char* data = ResizeBytes(block->data, static_cast<size_t>(capacity));
    if (data == nullptr) return kErrBlockGrowNoMemory;
    block->data = data;
    block->capacity = capacity;
  }
  block->size = size;
  return 0;
}

int RecvBlock(plat::net::Socket socket, const char* lineBuffer, int count, int afterHeader,
              OwnedBlockBuffer* block) {
  block->reset();
  OwnedBlockBuffer owned = NewBlockBuffer();
  if (!owned) return kErrBlockNoMemory;
  BlockBuffer* b = owned.get();
  int rest = count - afterHeader;
  if (rest > b->size) rest = b->size;  // a line buffer never holds more than 4000
  if (rest > 0) {
    std::memcpy(b->data, lineBuffer + afterHeader, static_cast<size_t>(rest));
    b->count = rest;
  }
  // Read when the block first outgrows its area: most blocks never do.
  bool maxBlockRead = false;
  uint32_t maxBlock = 0;
  int scanFrom = 0;  // in the line being read, across the growth of the area
  for (;;) {
    int lineStart = b->next;
    int held = b->count - lineStart;
    int next = kNoPosition;
    int cutAt = 0;
    int result = ReceiveLine(socket, b->data + lineStart, b->size - lineStart, &held, &next, &cutAt,
                             &scanFrom);
    b->count = lineStart + held;
    if (next != kNoPosition) {
      b->next = lineStart + next;
      scanFrom = 0;
      // The empty line, wherever it lies, ends the block.
      if (cutAt == 0) {
        b->end = b->next;
        *block = std::move(owned);
        return 0;
      }
      continue;
    }
    int code = 0;
    if (result < 0) {
      code = kErrBlockReceive;
    } else if (State().stopRequested) {
      code = kErrBlockIncomplete;
    } else if (b->size - b->count < 2) {
      if (!maxBlockRead) {
        maxBlock = Ops().maxBlock();
        maxBlockRead = true;
      }
      code = GrowBlockBuffer(b, maxBlock);
    } else {
      // The server closed the connection inside the block.
      code = kErrBlockIncomplete;
    }
    if (code != 0) return code;
  }
}

int ReturnLeftover(const BlockBuffer& block, char* lineBuffer, int size) {
  int leftover = block.count - block.end;
  if (leftover <= 0) return 0;
  if (leftover > size) return kErrLeftoverTooBig;
  std::memcpy(lineBuffer, block.data + block.end, static_cast<size_t>(leftover));
  return leftover;
}

int ShiftRest(char* lineBuffer, int afterHeader, int count) {
  int rest = count - afterHeader;
  if (rest <= 0) return 0;
  std::memmove(lineBuffer, lineBuffer + afterHeader, static_cast<size_t>(rest));
  return rest;
}

}  // namespace pelorin

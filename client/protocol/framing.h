// Lines and blocks assembled from a byte stream that arrives in pieces of any size.
// Lines are cut in place: their line ends become zero bytes, so a cut line is a
// zero-terminated text where it lies.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "client/protocol/keywords.h"
#include "client/base/result_codes.h"
#include "platform/net.h"

namespace pelorin {

inline constexpr int kLineBufferSize = 4000;
inline constexpr int kBlockStep = 4000;
inline constexpr int kNoPosition = -1;

// Cuts the first line end among the count bytes (CR LF, a CR before any other
// byte, or an LF) and gives the position where the next line starts, or
// kNoPosition. A CR as the last byte waits for the byte that follows it.
int FindLineEnd(char* buffer, int count);

// Cuts the next line of the buffer, receiving into its free part until a line is
// complete. *next is the position after the line end, or kNoPosition. Gives the
// result of the last receive or wait (0 when none was needed, or the connection
// closed), or -1 after a receive failure or when the message's time ran out.
int RecvLine(plat::net::Socket socket, char* buffer, int size, int* count, int* next);

// Every wait for more of a message counts against one limit, the MessageTimeout
// setting, from the message's start: a server that stops in the middle of a
// message cannot hold the client. The dispatcher starts it as each message begins.
void StartMessageTimer();
// No message is timed; for tests.
void ResetMessageTimerForTesting();
// Waits through the event loop, which serves the client's other events meanwhile,
// until more of the message can be received: above 0 it may, 0 the connection
// closed or the client is stopping, -1 the message's time ran out, or another
// negative code of the wait.
int WaitForMore(plat::net::Socket socket);

// One block being read: key lines up to and including the empty line, and the
// bytes that arrived after it.
struct BlockBuffer {
  int next = 0;      // where the next line starts
  int count = 0;     // bytes held
  int end = 0;       // just after the block's empty line, once complete
  int size = 0;      // of the data area: it grows by 4000 bytes at a time
  int capacity = 0;  // bytes allocated for it, at least size: they grow by doubling
  char* data = nullptr;
};

// Releases the data area and the buffer.
struct BlockBufferDeleter {
  void operator()(BlockBuffer* block) const;
};
using OwnedBlockBuffer = std::unique_ptr<BlockBuffer, BlockBufferDeleter>;

// A 4000-byte data area; null without memory.
OwnedBlockBuffer NewBlockBuffer();
// The size the data area grows to at most: the smallest multiple of 4000 not
// below maxBlock, and at least 4000.
int LargestBlockSize(uint32_t maxBlock);
// Adds 4000 bytes while the area is below maxBlock: 0, kErrBlockGrowNoMemory, or
// kErrBlockIncomplete when it may not grow. The allocation doubles when it has to
// grow, up to LargestBlockSize.
int GrowBlockBuffer(BlockBuffer* block, uint32_t maxBlock);

// Reads the block that follows the header line: the bytes of the line buffer from
// afterHeader to count, then what the socket brings. 0 with *block set, or one of
// the codes -150 to -153 with *block empty.
int RecvBlock(plat::net::Socket socket, const char* lineBuffer, int count, int afterHeader,
              OwnedBlockBuffer* block);

// Moves the bytes held after the block to the start of the line buffer: their
// number, or kErrLeftoverTooBig when they do not fit.
int ReturnLeftover(const BlockBuffer& block, char* lineBuffer, int size);

// Moves the bytes after the header line to the start of the buffer; their number.
int ShiftRest(char* lineBuffer, int afterHeader, int count);

// Calls onLine(keywordIndex, value) for each key line of the complete block that
// matches an entry; value is the text after the entry (after its "=" for a key).
// Lines that match nothing are passed over.
template <class OnLine>
void WalkKeyLines(const BlockBuffer& block, OnLine&& onLine) {
  int pos = 0;
  while (pos < block.end) {
    const char* line = block.data + pos;
    size_t length = std::strlen(line);
    if (length != 0) {
      const char* value = nullptr;
      int index = MatchKeyword(line, &value);
      if (index != kNoKeyword) onLine(index, value);
    }
    pos += static_cast<int>(length);
    while (pos < block.end && block.data[pos] == '\0')
      ++pos;
  }
}

}  // namespace pelorin

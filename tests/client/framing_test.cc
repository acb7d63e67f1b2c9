/*
 * Tests how messages are cut out of a byte stream, with scripted steps in place of a network.
 * Header lines are cut inside a fixed line buffer; the key lines after a header are gathered in a
 * BlockBuffer that grows, and the bytes beyond its empty line go back to the line buffer for the
 * next message. The fixtures load CurrentScript(), run the function and compare results, byte
 * counts, receives and waits. A script that has run out acts as a closed connection. Script and
 * process state are shared, so a table row needs its own SetUp.
 */
#include "client/protocol/framing.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/base/allocation.h"
#include "client/base/process_state.h"
#include "platform/event.h"
#include "tests/client/scripted_ops.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

using testing::ClientTest;
using testing::CurrentScript;
using testing::Data;
using testing::kTestSocket;
using testing::ReceiveError;
using testing::ScriptStep;
using testing::WouldBlock;

// The result is the offset just past the line end, whose bytes are overwritten with zeros in
// place. CR LF is one end, so a CR in the last byte held cannot be judged yet: with nothing after
// it the buffer stays unchanged, while a following V gives 5 and is kept.
TEST(FindLineEndTest, LineEnds) {
  struct Case {
    std::string bytes;
    int next;
    std::string after;  // the buffer after the cut
  } cases[] = {
      {"QUIT\r\n", 6, std::string("QUIT\0\0", 6)},
      {"QUIT\n", 5, std::string("QUIT\0", 5)},
      {"QUIT\rV", 5, std::string("QUIT\0V", 6)},
      {"QUIT\r", kNoPosition, "QUIT\r"},  // waits for the next byte
      {"QUIT", kNoPosition, "QUIT"},
      {"\r\n", 2, std::string("\0\0", 2)},
      {"A\r\rB", 2, std::string("A\0\rB", 4)},
      {"A\n\n", 2, std::string("A\0\n", 3)},
      {std::string("A\0B\n", 4), 4, std::string("A\0B\0", 4)},
      // Zero bytes of earlier cuts are passed over.
      {std::string("A\0\0B\r\n", 6), 6, std::string("A\0\0B\0\0", 6)},
      {"", kNoPosition, ""},
  };
  for (const Case& c : cases) {
    // FindLineEnd writes into the bytes it searches, so each row is cut in a copy.
    std::string buffer = c.bytes;
    EXPECT_EQ(FindLineEnd(buffer.data(), static_cast<int>(buffer.size())), c.next) << c.bytes;
    EXPECT_EQ(buffer, c.after) << c.bytes;
  }
}

class RecvLineTest : public ClientTest {
 protected:
  // Reads header lines the way the dispatcher does, until no complete line comes.
  std::vector<std::string> ReadLines(int* lastResult) {
    std::vector<std::string> lines;
    for (;;) {
      int next = kNoPosition;
      *lastResult = RecvLine(kTestSocket, buffer_, kLineBufferSize, &count_, &next);
      // A close, a failure and a full buffer all leave next at kNoPosition. lastResult then
      // belongs to this last call, not to the one that completed a line.
      if (next == kNoPosition) return lines;
      // The copy ends at the first zero byte and must be taken before ShiftRest moves the
      // following bytes over it. For A, zero, B, CR LF it yields A alone, and the B is skipped
      // because next lies past it.
      lines.emplace_back(buffer_);
      count_ = ShiftRest(buffer_, next, count_);
    }
  }

  char buffer_[kLineBufferSize];
  int count_ = 0;
};

// After a lone CR the line is complete only once the V of the next segment arrives. If an LF
// arrives instead, it belongs to the same line end, so no empty line appears between QUIT and X.
TEST_F(RecvLineTest, AssemblesLinesFromSegments) {
  struct Case {
    const char* name;
    std::vector<ScriptStep> steps;
    std::vector<std::string> lines;
  } cases[] = {
      {"split inside the keyword", {Data("QU"), Data("IT\r\n")}, {"QUIT"}},
      {"lone CR", {Data("QUIT\r"), Data("VERSION 260\r\n")}, {"QUIT", "VERSION 260"}},
      {"CR then LF in the next segment", {Data("QUIT\r"), Data("\nX\n")}, {"QUIT", "X"}},
      {"lone LF", {Data("A\nB\n")}, {"A", "B"}},
      {"zero byte inside a line", {Data(std::string("A\0B\r\nC\r\n", 8))}, {"A", "C"}},
      {"two messages in one segment", {Data("QUIT\r\nVERSION 100\r\n")}, {"QUIT", "VERSION 100"}},
      {"would block, then data", {Data("QU"), WouldBlock(1), Data("IT\r\n")}, {"QUIT"}},
      {"empty line", {Data("\r\nX\r\n")}, {"", "X"}},
  };
  for (Case& c : cases) {
    SetUp();
    // The fixture has no SetUp of its own, so the base one leaves count_ alone and it is cleared
    // by hand.
    count_ = 0;
    CurrentScript().steps.assign(c.steps.begin(), c.steps.end());
    int result = 0;
    EXPECT_EQ(ReadLines(&result), c.lines) << c.name;
    EXPECT_EQ(count_, 0) << c.name;
    TearDown();
  }
}

// A close gives 0, even when the bytes held end in a CR that could have been a line end. The code
// of a failed wait is passed on unchanged, here -121, while a failed receive gives -1.
TEST_F(RecvLineTest, ResultsWithoutALine) {
  struct Case {
    const char* name;
    std::vector<ScriptStep> steps;
    int result;
  } cases[] = {
      {"closed inside a line", {Data("QUI")}, 0},
      {"wait ended by a close", {WouldBlock(0)}, 0},
      {"wait failed", {WouldBlock(-121)}, -121},
      {"receive failure", {Data("QUI"), ReceiveError()}, -1},
      {"CR as the last byte, then close", {Data("QUIT\r")}, 0},
  };
  for (Case& c : cases) {
    SetUp();
    count_ = 0;
    CurrentScript().steps.assign(c.steps.begin(), c.steps.end());
    // A value that no row expects, so a matching 0 must have come from RecvLine.
    int result = 99;
    EXPECT_TRUE(ReadLines(&result).empty()) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    TearDown();
  }
}

// RecvLine returns the size of its last receive, not the length of the line: 4 for the second
// segment, although the line ends at 6. A 0 with next set means the line was already held, so
// callers must look at next before taking 0 for a close.
TEST_F(RecvLineTest, ReportsTheLastReceive) {
  CurrentScript().steps = {Data("QU"), Data("IT\r\n")};
  int next = kNoPosition;
  EXPECT_EQ(RecvLine(kTestSocket, buffer_, kLineBufferSize, &count_, &next), 4);
  EXPECT_EQ(next, 6);
  // A line already held needs no receive.
  std::memcpy(buffer_, "A\nB\n", 4);
  count_ = 4;
  EXPECT_EQ(RecvLine(kTestSocket, buffer_, kLineBufferSize, &count_, &next), 0);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(CurrentScript().recvCalls, 2);
}

TEST_F(RecvLineTest, LineEndMustBeginWithinTheBuffer) {
  // A CR in the 4000th byte is no line end yet, and no room is left to learn more.
  CurrentScript().steps = {Data(std::string(3999, 'A') + "\r"), Data("\n")};
  int result = 0;
  EXPECT_TRUE(ReadLines(&result).empty());
  EXPECT_EQ(count_, kLineBufferSize);
  EXPECT_EQ(CurrentScript().recvCalls, 1);

  SetUp();
  count_ = 0;
  // An LF needs no look at the byte after it, so unlike the CR above it ends a line even in the
  // 4000th byte.
  CurrentScript().steps = {Data(std::string(3999, 'A') + "\n")};
  std::vector<std::string> lines = ReadLines(&result);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 3999u);
}

TEST_F(RecvLineTest, StopRequestedReceivesNothing) {
  State().stopRequested = 1;
  CurrentScript().steps = {Data("QUIT\r\n")};
  int result = 99;
  EXPECT_TRUE(ReadLines(&result).empty());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(CurrentScript().recvCalls, 0);
}

// Each wait is given what remains of the limit. With 60 seconds and a first wait that takes 30000
// ms, the time-outs are 60000 and then 30000; after the second wait nothing remains, and the next
// blocked receive ends with -1.
TEST_F(RecvLineTest, WaitsCountAgainstTheMessagesTime) {
  constexpr uint32_t kInfinite = plat::kInfinite;
  struct Case {
    const char* name;
    bool timed;
    uint32_t limitSeconds;
    std::vector<ScriptStep> steps;
    std::vector<std::string> lines;
    int result;
    std::vector<uint32_t> waits;  // the time-out each wait was given
  } cases[] = {
      {"completed within the time",
       true,
       60,
       {Data("VERS"), WouldBlock(1, 59000), Data("ION 100\r\n")},
       {"VERSION 100"},
       4,
       {60000}},
      // The third receive would block with the time used up: no further wait.
      {"time used up over two waits",
       true,
       60,
       {Data("VERSION 1"), WouldBlock(1, 30000), Data("0"), WouldBlock(1, 30000), WouldBlock(1)},
       {},
       -1,
       {60000, 30000}},
      {"the wait ran out",
       true,
       60,
       {Data("VERSION 1"), WouldBlock(kErrWaitTimeout)},
       {},
       -1,
       {60000}},
      {"limit 0 waits on",
       true,
       0,
       {Data("VERS"), WouldBlock(1, 90000), Data("ION 100\r\n")},
       {"VERSION 100"},
       4,
       {kInfinite}},
      {"no message timed",
       false,
       60,
       {Data("VERS"), WouldBlock(1, 90000), Data("ION 100\r\n")},
       {"VERSION 100"},
       4,
       {kInfinite}},
  };
  for (Case& c : cases) {
    SetUp();
    count_ = 0;
    CurrentScript().messageTimeout = c.limitSeconds;
    CurrentScript().steps.assign(c.steps.begin(), c.steps.end());
    // The limit counts only from a started timer: without this call the wait is infinite although
    // messageTimeout is 60.
    if (c.timed) StartMessageTimer();
    int result = 0;
    EXPECT_EQ(ReadLines(&result), c.lines) << c.name;
    // Once a line has come, result describes the further call that found none, so it is compared
    // only where no line was expected.
    if (c.lines.empty()) {
      EXPECT_EQ(result, c.result) << c.name;
    }
    EXPECT_EQ(CurrentScript().waitTimeouts, c.waits) << c.name;
    TearDown();
  }
}

class RecvBlockTest : public ClientTest {
 protected:
  // The header line and what follows it in the line buffer, the rest scripted.
  int Read(const std::string& held, std::vector<ScriptStep> steps) {
    CurrentScript().steps.assign(steps.begin(), steps.end());
    count_ = static_cast<int>(held.size());
    std::memcpy(line_, held.data(), held.size());
    // The header must be cut first, because the bytes from afterHeader up to count_ are the start
    // of the block and are used before anything is received.
    int afterHeader = FindLineEnd(line_, count_);
    EXPECT_NE(afterHeader, kNoPosition);
    return RecvBlock(kTestSocket, line_, count_, afterHeader, &block_);
  }

  // Needs a block from a successful Read. Pairs are kept in the order of the lines, so the
  // comparisons check order as well as content.
  std::vector<std::pair<int, std::string>> Keys() {
    std::vector<std::pair<int, std::string>> keys;
    WalkKeyLines(*block_,
                 [&keys](int index, const char* value) { keys.emplace_back(index, value); });
    return keys;
  }

  void TearDown() override {
    // Tables that call TearDown for each row thereby start the next row with a null block_.
    block_.reset();
    ClientTest::TearDown();
  }

  char line_[kLineBufferSize];
  int count_ = 0;
  OwnedBlockBuffer block_;
};

std::string KeyLines(int lines, int lineLength) {
  // Eight bytes of key and two of line end make up the 10 taken off, so each line has exactly
  // lineLength bytes, which must be at least 10.
  std::string key = "Caption=" + std::string(static_cast<size_t>(lineLength - 10), 'x') + "\r\n";
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += key;
  return text;
}

TEST_F(RecvBlockTest, EmptyBlockAndLeftover) {
  ASSERT_EQ(Read("ALERT SHOW\r\n\r\nQUIT\r\n", {}), 0);
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(block_->end, 2);
  EXPECT_EQ(CurrentScript().recvCalls, 0);
  EXPECT_EQ(ReturnLeftover(*block_, line_, kLineBufferSize), 6);
  EXPECT_EQ(std::string(line_, 6), "QUIT\r\n");
}

// PrinterName is split between the line buffer and the first segment, and the unknown key is not
// reported. In the CR CR LF after ERROR, the first CR ends that line and the CR LF is the empty
// line that closes the block.
TEST_F(RecvBlockTest, KeyLinesFromLineBufferAndSegments) {
  ASSERT_EQ(Read("ALERT SHOW\r\nId=7\r\nPrinter",
                 {Data("Name=P\r\nUnknown=1\nSeverity"), Data("=ERROR\r\r\nVERSION 260\r\n")}),
            0);
  std::vector<std::pair<int, std::string>> expected = {
      {kKeyId, "7"}, {kKeyPrinterName, "P"}, {kKeySeverity, "ERROR"}};
  EXPECT_EQ(Keys(), expected);
  EXPECT_EQ(ReturnLeftover(*block_, line_, kLineBufferSize), 13);
  EXPECT_EQ(std::string(line_, 13), "VERSION 260\r\n");
}

TEST_F(RecvBlockTest, GrowsStepByStepToTheLargestSize) {
  // 131 lines of 1000 bytes and the empty line fit the 132000 bytes of MaxBlock 131072.
  ASSERT_EQ(Read("SYSTRAY_TEXT\r\n", {Data(KeyLines(131, 1000) + "\r\n")}), 0);
  EXPECT_EQ(block_->size, 132000);
  EXPECT_EQ(Keys().size(), 131u);
  EXPECT_EQ(ReturnLeftover(*block_, line_, kLineBufferSize), 0);
}

TEST_F(RecvBlockTest, GrowingCopiesTheBlockAsOftenAsDoublingNeeds) {
  // The record and its first 4000 bytes, then 8000, 16000, ... 128000 and 132000:
  // eight allocations. Growing by a copy at every 4000-byte step would take 34.
  FailAllocationsForTesting(8, 1);
  ASSERT_EQ(Read("SYSTRAY_TEXT\r\n", {Data(KeyLines(131, 1000) + "\r\n")}), 0);
  // The ninth allocation was never made, so the failure is still pending and has to be cancelled.
  ResetAllocationFailuresForTesting();
  EXPECT_EQ(block_->size, 132000);
  EXPECT_EQ(Keys().size(), 131u);
}

// The size in use rises in steps of 4000 even though the allocations double: 9 lines of 1000 bytes
// and 12 more make 9012, which gives 12000 and not 16000.
TEST_F(RecvBlockTest, LinesArrivingByteByByte) {
  std::vector<ScriptStep> steps;
  for (char c : KeyLines(9, 1000) + "Caption=x\r\r\n")
    steps.push_back(Data(std::string(1, c)));
  ASSERT_EQ(Read("SYSTRAY_TEXT\r\n", steps), 0);
  EXPECT_EQ(block_->size, 12000);
  EXPECT_EQ(Keys().size(), 10u);
  EXPECT_EQ(ReturnLeftover(*block_, line_, kLineBufferSize), 0);
}

// The closing empty line counts towards the limit. Four lines of 1000 bytes plus CR LF are 4002
// bytes: too many for a maxBlock of 4000, but a maxBlock of 4001 is rounded up to 8000 and lets
// them in.
TEST_F(RecvBlockTest, BlockBeyondTheLargestSizeFails) {
  EXPECT_EQ(Read("SYSTRAY_TEXT\r\n", {Data(KeyLines(133, 1000) + "\r\n")}), kErrBlockIncomplete);
  EXPECT_EQ(block_, nullptr);
  SetUp();
  CurrentScript().maxBlock = 4000;
  EXPECT_EQ(Read("SYSTRAY_TEXT\r\n", {Data(KeyLines(4, 1000) + "\r\n")}), kErrBlockIncomplete);
  SetUp();
  CurrentScript().maxBlock = 4001;
  EXPECT_EQ(Read("SYSTRAY_TEXT\r\n", {Data(KeyLines(4, 1000) + "\r\n")}), 0);
  EXPECT_EQ(block_->size, 8000);
}

TEST_F(RecvBlockTest, EmptyLineCompletedJustAfterGrowing) {
  // The area is full with a CR as its last byte; after growing, a byte other than LF
  // makes that CR the empty line. The most the block can leave over is then 4000 bytes.
  std::string keyLine = "Caption=" + std::string(3989, 'x') + "\r\n";
  ASSERT_EQ(keyLine.size(), 3999u);
  ASSERT_EQ(Read("SYSTRAY_TEXT\r\n", {Data(keyLine + "\r"), Data(std::string(4000, 'Z'))}), 0);
  EXPECT_EQ(block_->size, 8000);
  // The empty line is the single CR at offset 3999, so the leftover starts at 4000 and exactly
  // fills the line buffer.
  EXPECT_EQ(block_->end, 4000);
  EXPECT_EQ(Keys().size(), 1u);
  EXPECT_EQ(ReturnLeftover(*block_, line_, kLineBufferSize), 4000);
  EXPECT_EQ(std::string(line_, 4000), std::string(4000, 'Z'));
}

// failSkip picks the allocation that fails: 0 the record, 1 its data area, 2 the first growth,
// which 5002 bytes make necessary. Unlike RecvLine, a failed wait does not keep its own code here
// but becomes kErrBlockReceive.
TEST_F(RecvBlockTest, Failures) {
  struct Case {
    const char* name;
    std::vector<ScriptStep> steps;
    int failSkip, failCount;
    int stop;
    int code;
  } cases[] = {
      {"no memory for the record of the block", {Data("\r\n")}, 0, 1, 0, kErrBlockNoMemory},
      {"no memory for its data area", {Data("\r\n")}, 1, 1, 0, kErrBlockNoMemory},
      {"no memory to grow", {Data(KeyLines(5, 1000) + "\r\n")}, 2, 1, 0, kErrBlockGrowNoMemory},
      {"receive failure", {Data("Id=1\r\n"), ReceiveError()}, 0, 0, 0, kErrBlockReceive},
      {"failed wait", {Data("Id=1\r\n"), WouldBlock(-124)}, 0, 0, 0, kErrBlockReceive},
      {"closed inside the block", {Data("Id=1\r\n")}, 0, 0, 0, kErrBlockIncomplete},
      {"stop requested", {Data("Id=1\r\n\r\n")}, 0, 0, 1, kErrBlockIncomplete},
  };
  for (Case& c : cases) {
    SetUp();
    FailAllocationsForTesting(c.failSkip, c.failCount);
    // The row with stop set holds a complete block, yet ends as incomplete because nothing is
    // received once a stop is requested.
    State().stopRequested = c.stop;
    EXPECT_EQ(Read("ALERT SHOW\r\n", c.steps), c.code) << c.name;
    // After a failure the caller gets no partly filled block.
    EXPECT_EQ(block_, nullptr) << c.name;
    TearDown();
  }
}

// The limit is rounded up to a multiple of 4000 and is never below one step, so 0 still gives 4000
// and 131072 gives 33 steps.
TEST(BlockBufferTest, LargestSize) {
  struct Case {
    uint32_t maxBlock;
    int size;
  } cases[] = {{0, 4000}, {1, 4000}, {4000, 4000}, {4001, 8000}, {131072, 132000}};
  for (const Case& c : cases)
    EXPECT_EQ(LargestBlockSize(c.maxBlock), c.size) << c.maxBlock;
}

TEST(ReturnLeftoverTest, MoreThanTheLineBufferFails) {
  std::string data = "\r\n" + std::string(4001, 'Q');
  BlockBuffer block;
  block.data = data.data();
  block.count = static_cast<int>(data.size());
  block.size = block.count;
  block.end = 2;
  char line[kLineBufferSize];
  EXPECT_EQ(ReturnLeftover(block, line, kLineBufferSize), kErrLeftoverTooBig);
  // One byte less leaves 4003 - 1 - 2 = 4000 bytes, which just fit.
  block.count -= 1;
  EXPECT_EQ(ReturnLeftover(block, line, kLineBufferSize), 4000);
}

// Bytes 6 to 18 move to the front and their number, 19 - 6 = 13, becomes the new count. When next
// equals the count, nothing is left and the result is 0.
TEST(ShiftRestTest, MovesTheRest) {
  char buffer[] = "QUIT\0\0VERSION 260\r\n";
  EXPECT_EQ(ShiftRest(buffer, 6, 19), 13);
  EXPECT_EQ(std::string(buffer, 13), "VERSION 260\r\n");
  EXPECT_EQ(ShiftRest(buffer, 13, 13), 0);
}

}  // namespace
}  // namespace pelorin

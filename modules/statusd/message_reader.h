// Assembles the client's messages from the bytes of the connection, which arrive
// in pieces of any size: lines end with CR LF (a lone CR or LF is taken too), a
// keyed message ends with its empty line, and the groups of a device list follow
// each other until one empty line ends the whole list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace statusd {

struct ReceivedGroup {
  std::string header;             // "ENUM DEVICE", "VERSION 100" ...
  std::vector<std::string> keys;  // key lines as received
};

// groups[0].header is the message's header line; only a device list has more
// than one group. A stray empty line is a message with an empty header.
struct ReceivedMessage {
  std::vector<ReceivedGroup> groups;
};

// A client that sends this much without finishing a message is not speaking the
// protocol; the reader refuses to hold more.
constexpr size_t kMaxMessageBytes = 1 << 20;

struct MessageReader {
  std::string bytes;  // received, not yet cut into lines
  size_t next = 0;    // start of the first uncut line in bytes
  ReceivedMessage current;
  size_t currentBytes = 0;
  bool inMessage = false;
};

void ResetReader(MessageReader& reader);
void FeedBytes(MessageReader& reader, const char* data, size_t count);
// 1 and the next complete message, 0 while more bytes are needed, -1 when the
// message being assembled grew beyond kMaxMessageBytes.
int TakeMessage(MessageReader& reader, ReceivedMessage* out);

// Cuts the first line out of text[*pos..]: true and the line without its end, or
// false when no complete line is held (a CR as the last byte waits for the next).
bool CutLine(std::string_view text, size_t* pos, std::string* line);

const std::string& HeaderOf(const ReceivedMessage& message);
// The value of the first key line "key" (given with its "="), or null.
const std::string* FindKey(const ReceivedMessage& message, std::string_view key);

// The readable block printed for a received message: "<- HEADER", then the key
// lines indented; later groups of a device list start with "<+ HEADER".
std::string FormatReceived(const ReceivedMessage& message);
// The readable block for bytes sent: "-> FIRST LINE", the other lines indented.
std::string FormatSent(std::string_view wire);
// Control bytes shown as \xHH, so a line always prints as one line.
std::string Printable(std::string_view text);

}  // namespace statusd

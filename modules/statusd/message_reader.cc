#include "modules/statusd/message_reader.h"

#include <cstdio>

namespace statusd {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Drops the bytes already cut once they make up most of the buffer, so a long
// session does not keep everything it received.
void Compact(MessageReader& reader) {
  if (reader.next > 4096 && reader.next * 2 > reader.bytes.size()) {
    reader.bytes.erase(0, reader.next);
    reader.next = 0;
  }
}

// Adds one line to the message being assembled; true when it completed it.
bool AddLine(MessageReader& reader, std::string line) {
  ReceivedMessage& m = reader.current;
  if (!reader.inMessage) {
    m.groups.assign(1, ReceivedGroup{std::move(line), {}});
    reader.inMessage = !m.groups[0].header.empty();
    return !reader.inMessage;
  }
  if (line.empty()) {
    reader.inMessage = false;
    return true;
  }
  if (StartsWith(m.groups[0].header, "ENUM ") && StartsWith(line, "ENUM ")) {
    m.groups.push_back(ReceivedGroup{std::move(line), {}});
  } else {
    m.groups.back().keys.push_back(std::move(line));
  }
  return false;
}

}  // namespace

void ResetReader(MessageReader& reader) {
  reader = MessageReader{};
}

void FeedBytes(MessageReader& reader, const char* data, size_t count) {
  reader.bytes.append(data, count);
}

int TakeMessage(MessageReader& reader, ReceivedMessage* out) {
  std::string line;
  size_t pos = reader.next;
  while (CutLine(reader.bytes, &pos, &line)) {
    reader.currentBytes += pos - reader.next;
    reader.next = pos;
    if (AddLine(reader, std::move(line))) {
      *out = std::move(reader.current);
      reader.current = ReceivedMessage{};
      reader.currentBytes = 0;
      Compact(reader);
      return 1;
    }
  }
  Compact(reader);
  if (reader.currentBytes + reader.bytes.size() - reader.next > kMaxMessageBytes) return -1;
  return 0;
}

bool CutLine(std::string_view text, size_t* pos, std::string* line) {
  size_t end = text.find_first_of("\r\n", *pos);
  if (end == std::string_view::npos) return false;
  size_t after = end + 1;
  if (text[end] == '\r') {
    if (after == text.size()) return false;
    if (text[after] == '\n') ++after;
  }
  line->assign(text.substr(*pos, end - *pos));
  *pos = after;
  return true;
}

const std::string& HeaderOf(const ReceivedMessage& message) {
  static const std::string kEmpty;
  return message.groups.empty() ? kEmpty : message.groups[0].header;
}

const std::string* FindKey(const ReceivedMessage& message, std::string_view key) {
  for (const ReceivedGroup& g : message.groups) {
    for (const std::string& k : g.keys) {
      if (StartsWith(k, key)) return &k;
    }
  }
  return nullptr;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, c == '\\' ? "\\\\" : "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string FormatReceived(const ReceivedMessage& message) {
  if (HeaderOf(message).empty()) return "<- (empty line)\n";
  std::string out;
  for (size_t i = 0; i < message.groups.size(); ++i) {
    out += i == 0 ? "<- " : "<+ ";
    out += Printable(message.groups[i].header) + "\n";
    for (const std::string& k : message.groups[i].keys)
      out += "     " + Printable(k) + "\n";
  }
  return out;
}

std::string FormatSent(std::string_view wire) {
  std::vector<std::string> lines;
  size_t pos = 0;
  std::string line;
  while (CutLine(wire, &pos, &line))
    lines.push_back(line);
  if (pos < wire.size()) lines.push_back(std::string(wire.substr(pos)) + " (no line end)");
  // The empty line that closes a keyed message is implied by the block's end.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += i == 0 ? "-> " : "     ";
    out += lines[i].empty() ? "(empty line)" : Printable(lines[i]);
    out += "\n";
  }
  return out;
}

}  // namespace statusd

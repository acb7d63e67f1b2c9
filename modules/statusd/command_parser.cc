#include "modules/statusd/command_parser.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cmath>
#include <cstdlib>

namespace statusd {

namespace {

constexpr const char* kCrLf = "\r\n";

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && (IsSpace(s.back()) || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The first word and what follows it (without the separating white space).
std::string_view FirstWord(std::string_view s, std::string_view* rest) {
  size_t end = 0;
  while (end < s.size() && !IsSpace(s[end]))
    ++end;
  *rest = TrimLeft(s.substr(end));
  return s.substr(0, end);
}

// Seconds as "2", "0.5"; false for anything else or beyond kMaxWaitMs.
bool ParseSeconds(std::string_view text, uint32_t* ms) {
  if (text.empty() || text.size() > 16) return false;
  std::string s(text);
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  }
  char* end = nullptr;
  double seconds = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(seconds)) return false;
  double value = std::round(seconds * 1000.0);
  if (value > kMaxWaitMs) return false;
  *ms = static_cast<uint32_t>(value);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \\ \r \n \t \0 \xHH, and \c at the end to leave out the CR LF.
bool DecodeRaw(std::string_view text, std::string* out, std::string* error) {
  bool lineEnd = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++i == text.size()) return *error = "raw: a lone \\ at the end", false;
    switch (text[i]) {
      case '\\':
        *out += '\\';
        break;
      case 'r':
        *out += '\r';
        break;
      case 'n':
        *out += '\n';
        break;
      case 't':
        *out += '\t';
        break;
      case '0':
        *out += '\0';
        break;
      case 'x': {
        int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return *error = "raw: \\x needs two hex digits", false;
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'c':
        if (i + 1 != text.size()) return *error = "raw: \\c only at the end", false;
        lineEnd = false;
        break;
      default:
        return *error = std::string("raw: unknown escape \\") + text[i], false;
    }
  }
  if (lineEnd) *out += kCrLf;
  return true;
}

int ParseAlert(std::string_view args, Command* out, std::string* error) {
  std::string_view rest;
  std::string_view verb = FirstWord(args, &rest);
  std::vector<std::string> words;
  if (!SplitWords(rest, error, &words)) return 1;
  if (verb == "show") {
    out->wire = std::string("ALERT SHOW") + kCrLf;
    for (const std::string& w : words) {
      size_t eq = w.find('=');
      if (eq == std::string::npos || eq == 0) return *error = "alert show: not KEY=VALUE: " + w, 1;
      out->wire += w + kCrLf;
    }
  } else if (verb == "retract") {
    if (words.size() != 1) return *error = "alert retract needs one ID", 1;
    out->wire = std::string("ALERT RETRACT") + kCrLf + "Id=" + words[0] + kCrLf;
  } else {
    return *error = "alert show KEY=VALUE ... | alert retract ID", 1;
  }
  out->wire += kCrLf;
  out->kind = CommandKind::kSend;
  return 0;
}

int ParseExpect(std::string_view args, Command* out, std::string* error) {
  std::vector<std::string> words;
  if (!SplitWords(args, error, &words)) return 1;
  out->timeoutMs = kDefaultExpectMs;
  if (words.size() > 1 && ParseSeconds(words.back(), &out->timeoutMs)) words.pop_back();
  if (words.empty()) return *error = "expect KEYWORD [SECONDS]", 1;
  for (size_t i = 0; i < words.size(); ++i)
    out->prefix += (i ? " " : "") + words[i];
  out->kind = CommandKind::kExpect;
  return 0;
}

}  // namespace

bool SplitWords(std::string_view text, std::string* error, std::vector<std::string>* words) {
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsSpace(text[i]))
      ++i;
    if (i == text.size()) return true;
    std::string word;
    bool quoted = false;
    for (; i < text.size() && (quoted || !IsSpace(text[i])); ++i) {
      char c = text[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i + 1 < text.size() &&
                 (text[i + 1] == '"' || text[i + 1] == '\\')) {
        word += text[++i];
      } else {
        word += c;
      }
    }
    if (quoted) return *error = "a quote is not closed", false;
    words->push_back(std::move(word));
  }
}

int ParseCommand(std::string_view line, Command* out, std::string* error) {
  *out = Command{};
  line = Trim(line);
  if (line.empty() || line.front() == '#') return 0;
  std::string_view args;
  std::string_view word = FirstWord(line, &args);
  if (word == "alert") return ParseAlert(args, out, error);
  if (word == "expect") return ParseExpect(args, out, error);
  if (word == "raw") {
    // The text after "raw " stands as typed, leading blanks included.
    std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
    if (!DecodeRaw(text, &out->wire, error)) return 1;
    out->kind = CommandKind::kSend;
    return 0;
  }
  if (word == "run") {
    out->wire = "APPNAMENPARAMS " + std::string(args) + kCrLf;
    out->kind = CommandKind::kSend;
    return 0;
  }
  static constexpr std::string_view kOneWord[] = {"alerts", "version", "wait",
                                                  "quit",   "close",   "help"};
  if (std::find(std::begin(kOneWord), std::end(kOneWord), word) == std::end(kOneWord)) {
    return *error = "unknown command: " + std::string(word) + " (try help)", 1;
  }
  std::string_view extra;
  std::string_view arg = FirstWord(args, &extra);
  if (!extra.empty()) return *error = std::string(word) + ": too many arguments", 1;
  if (word == "alerts") {
    if (arg != "on" && arg != "off") return *error = "alerts on|off", 1;
    out->alertsOn = arg == "on";
    out->wire = std::string("ALERTS_ON_OFF ") + (out->alertsOn ? "ON" : "OFF") + kCrLf;
    out->kind = CommandKind::kAlerts;
  } else if (word == "version") {
    if (arg.empty()) return *error = "version N", 1;
    out->wire = "VERSION " + std::string(arg) + kCrLf;
    out->kind = CommandKind::kSend;
  } else if (word == "wait") {
    if (!ParseSeconds(arg, &out->timeoutMs)) return *error = "wait SECONDS (up to 3600)", 1;
    out->kind = CommandKind::kWait;
  } else {
    if (!arg.empty()) return *error = std::string(word) + " takes no argument", 1;
    out->kind = word == "quit"    ? CommandKind::kSend
                : word == "close" ? CommandKind::kClose
                                  : CommandKind::kHelp;
    if (word == "quit") out->wire = std::string("QUIT") + kCrLf;
    out->quits = word == "quit";
  }
  return 0;
}

const char* HelpText() {
  return "commands (one per line; # starts a comment):\n"
         "  alert show KEY=VALUE ...   ALERT SHOW with these key lines, e.g.\n"
         "                             Id=7 Severity=ERROR NotifyBy=POP-UP_SYSTRAY\n"
         "                             PrinterName=Office DriverName=\"Laser 5\"\n"
         "                             ShortDescription=\"Paper jam\" Caption=Office\n"
         "  alert retract ID           ALERT RETRACT with Id=ID\n"
         "  alerts on|off              ALERTS_ON_OFF ON|OFF (also the answer to GET)\n"
         "  run COMMAND LINE           APPNAMENPARAMS COMMAND LINE\n"
         "  version N                  VERSION N\n"
         "  quit                       QUIT\n"
         "  raw TEXT                   TEXT and CR LF; escapes \\\\ \\r \\n \\t \\0 \\xHH,\n"
         "                             \\c at the end leaves out the CR LF\n"
         "  wait SECONDS               pause (0.5 allowed)\n"
         "  expect PREFIX [SECONDS]    wait for a received message whose header line\n"
         "                             begins with PREFIX (default 10 s)\n"
         "  close                      close the connection in order\n"
         "  help                       this list\n";
}

}  // namespace statusd

#include "platform/internal/command_line.h"

namespace plat {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

const char* SplitProgram(const char* s, std::vector<std::string>* out) {
  std::string program;
  if (*s == '"') {
    ++s;
    while (*s != '\0' && *s != '"')
      program += *s++;
    if (*s == '"') ++s;
  } else {
    while (*s != '\0' && !IsBlank(*s))
      program += *s++;
  }
  out->push_back(program);
  return s;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const char* s) {
  std::vector<std::string> out;
  if (s == nullptr) return out;
  s = SplitProgram(s, &out);
  while (true) {
    while (IsBlank(*s))
      ++s;
    if (*s == '\0') return out;
    std::string arg;
    bool quoted = false;
    while (*s != '\0' && (quoted || !IsBlank(*s))) {
      if (*s == '\\') {
        size_t count = 0;
        while (*s == '\\') {
          ++count;
          ++s;
        }
        if (*s == '"') {
          arg.append(count / 2, '\\');
          if (count % 2 == 1) {
            arg += '"';
            ++s;
          }
        } else {
          arg.append(count, '\\');
        }
      } else if (*s == '"') {
        ++s;
        if (quoted && *s == '"') {
          arg += '"';
          ++s;
        } else {
          quoted = !quoted;
        }
      } else {
        arg += *s++;
      }
    }
    out.push_back(arg);
  }
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Before the closing quote they are doubled too.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string JoinCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += ' ';
    line += (i == 0 && argv[0].find_first_of(" \t") == std::string::npos && !argv[0].empty())
                ? argv[0]
                : (i == 0 ? "\"" + argv[0] + "\"" : QuoteArgument(argv[i]));
  }
  return line;
}

}  // namespace plat

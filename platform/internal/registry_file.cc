#include "platform/internal/registry_file.h"

#include <cstdio>

#include "platform/registry.h"
#include "platform/utf.h"

namespace plat::reg {
namespace {

constexpr const char* kHeader4 = "REGEDIT4";
constexpr const char* kHeader5 = "Windows Registry Editor Version 5.00";

// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD and an odd
// last byte is dropped.
std::string Utf16LeToUtf8(const uint8_t* p, size_t size) {
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  return Utf16ToUtf8(units);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The lines without their line ends; a line end at the very end starts no line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A quoted text at s[*pos] ('"' there), with the escapes \\ and \"; *pos ends
// past the closing quote.
bool ParseQuoted(const std::string& s, size_t* pos, std::string* out) {
  if (*pos >= s.size() || s[*pos] != '"') return false;
  out->clear();
  for (size_t i = *pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
    *out += c;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char lower = static_cast<char>(c | 0x20);  // letters of either case as small ones
  return (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : -1;
}

bool ParseHexNumber(const std::string& s, uint32_t* value) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

bool ParseHexList(const std::string& s, std::vector<uint8_t>* out) {
  out->clear();
  std::string list = Trim(s);
  if (list.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t comma = list.find(',', start);
    std::string item =
        Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    uint32_t byte;
    if (item.size() > 2 || !ParseHexNumber(item, &byte)) return false;
    out->push_back(static_cast<uint8_t>(byte));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool IsTextType(uint32_t type) {
  return type == kTypeSz || type == kTypeExpandSz || type == kTypeMultiSz;
}

// The data part after "=": a quoted text, dword:, hex:, hex(N):. *converted tells
// that the bytes of the file were UTF-16 texts, so the line cannot be kept as it is.
bool ParseData(const std::string& text, bool version5, uint32_t* type, std::vector<uint8_t>* data,
               bool* converted) {
  *converted = false;
  if (!text.empty() && text[0] == '"') {
    size_t pos = 0;
    std::string value;
    if (!ParseQuoted(text, &pos, &value) || !Trim(text.substr(pos)).empty()) return false;
    *type = kTypeSz;
    data->assign(value.begin(), value.end());
    data->push_back(0);
    return true;
  }
  if (text.compare(0, 6, "dword:") == 0) {
    uint32_t v;
    if (!ParseHexNumber(Trim(text.substr(6)), &v)) return false;
    *type = kTypeDword;
    data->assign({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
    return true;
  }
  if (text.compare(0, 3, "hex") != 0) return false;
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string kind = text.substr(3, colon - 3);
  if (kind.empty()) {
    *type = kTypeBinary;
  } else if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
             !ParseHexNumber(kind.substr(1, kind.size() - 2), type)) {
    return false;
  }
  if (!ParseHexList(text.substr(colon + 1), data)) return false;
  if (version5 && IsTextType(*type)) {
    *converted = true;
    std::string utf8 = Utf16LeToUtf8(data->data(), data->size());
    data->assign(utf8.begin(), utf8.end());
  }
  return true;
}

// A value line: "name"=data or @=data.
bool ParseValueLine(const std::string& line, bool version5, FileValue* value, bool* converted) {
  size_t pos = 0;
  if (line[0] == '@') {
    value->name.clear();
    pos = 1;
  } else if (!ParseQuoted(line, &pos, &value->name)) {
    return false;
  }
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
    ++pos;
  if (pos >= line.size() || line[pos] != '=') return false;
  return ParseData(Trim(line.substr(pos + 1)), version5, &value->type, &value->data, converted);
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool PlainText(const FileValue& v) {
  if (v.type != kTypeSz || v.data.empty() || v.data.back() != 0) return false;
  for (size_t i = 0; i + 1 < v.data.size(); ++i) {
    uint8_t c = v.data[i];
    if (c == 0 || c == '\n' || c == '\r') return false;
  }
  return true;
}

// A hex list wrapped the way regedit wraps it: ",\" and two spaces of indent.
void AppendHexList(std::string& out, std::string line, const std::vector<uint8_t>& data) {
  char piece[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(piece, sizeof piece, "%02x", data[i]);
    if (i > 0) {
      line += ',';
      if (line.size() + 3 > 78) {
        out += line + "\\\n";
        line = "  ";
      }
    }
    line += piece;
  }
  out += line + "\n";
}

std::string FormatValue(const FileValue& v) {
  std::string head = (v.name.empty() ? std::string("@") : Quote(v.name)) + "=";
  if (PlainText(v)) {
    return head + Quote(std::string(v.data.begin(), v.data.end() - 1)) + "\n";
  }
  if (v.type == kTypeDword && v.data.size() == 4) {
    char text[20];
    uint32_t n =
        v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
    std::snprintf(text, sizeof text, "dword:%08x\n", n);
    return head + text;
  }
  char kind[20] = "hex:";
  if (v.type != kTypeBinary) std::snprintf(kind, sizeof kind, "hex(%x):", v.type);
  std::string out;
  AppendHexList(out, head + kind, v.data);
  return out;
}

// Adds one line of the file to the registry; *current is the key of the section
// being read, kNoIndex when there is none.
void ParseLine(FileRegistry& registry, const std::string& line, std::string text, bool version5,
               size_t* current) {
  FileLine entry{FileLine::kText, kNoIndex, "", std::move(text)};
  // A broken section line is kept like any other; values that follow stay in the
  // section before it.
  if (!line.empty() && line[0] == '[' && line.back() == ']' && line.size() >= 3) {
    *current = kNoIndex;
    // A key deletion: its values go nowhere.
    if (line[1] != '-') {
      std::string name = line.substr(1, line.size() - 2);
      FileKey* key = FindKey(registry, name);
      if (key == nullptr) key = &AddKey(registry, name);
      *current = static_cast<size_t>(key - registry.keys.data());
      entry.kind = FileLine::kSection;
      entry.key = *current;
    }
  } else if (!line.empty() && line[0] != ';' && *current != kNoIndex) {
    FileValue value;
    bool converted = false;
    if (ParseValueLine(line, version5, &value, &converted)) {
      FileValue& stored =
          PutValue(registry.keys[*current], value.name, value.type, std::move(value.data));
      stored.line = registry.lines.size();
      stored.edited = converted;
      entry.kind = FileLine::kValue;
      entry.key = *current;
      entry.name = std::move(value.name);
    }
  }
  registry.lines.push_back(std::move(entry));
}

std::string DecodeText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE) {
    return Utf16LeToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  return bytes;
}

bool EndsWithBlankLine(const std::string& out) {
  return out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0;
}

void AppendSection(std::string& out, const FileKey& key) {
  if (!EndsWithBlankLine(out)) out += '\n';
  out += "[" + key.path + "]\n";
  for (const FileValue& v : key.values)
    out += FormatValue(v);
}

// A line as it was read, except a value that changed or went away.
void AppendLine(std::string& out, const FileRegistry& registry, size_t index) {
  const FileLine& line = registry.lines[index];
  if (line.kind == FileLine::kValue) {
    const FileValue* value = FindValue(registry.keys[line.key], line.name);
    if (value == nullptr) return;
    if (value->line == index && value->edited) {
      out += FormatValue(*value);
      return;
    }
  }
  out += line.text;
  out += '\n';
}

// For each key the last line of its last section, where its new values go.
std::vector<size_t> LastLines(const FileRegistry& registry) {
  std::vector<size_t> last(registry.keys.size(), kNoIndex);
  for (size_t i = 0; i < registry.lines.size(); ++i) {
    if (registry.lines[i].kind != FileLine::kText) last[registry.lines[i].key] = i;
  }
  return last;
}

}  // namespace

FileRegistry ParseRegistryFile(const std::string& bytes) {
  std::vector<std::string> lines = SplitLines(DecodeText(bytes));
  FileRegistry registry;
  bool version5 = false;
  size_t current = kNoIndex;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trim(lines[i]);
    // The header is not kept: a write puts its own.
    if (line == kHeader5 || line == kHeader4) {
      version5 = version5 || line == kHeader5;
      continue;
    }
    std::string text = std::move(lines[i]);
    // A hex list goes on over the lines that end in a backslash.
    if (!line.empty() && line[0] != ';' && line.back() == '\\' &&
        line.find("=hex") != std::string::npos) {
      while (!line.empty() && line.back() == '\\' && i + 1 < lines.size()) {
        line.pop_back();
        line += Trim(lines[++i]);
        text += '\n';
        text += lines[i];
      }
    }
    ParseLine(registry, line, std::move(text), version5, &current);
  }
  return registry;
}

std::string FormatRegistryFile(const FileRegistry& registry) {
  std::string out = std::string(kHeader4) + "\n";
  std::vector<size_t> last = LastLines(registry);
  std::vector<size_t> keyEndingAt(registry.lines.size(), kNoIndex);
  for (size_t k = 0; k < last.size(); ++k) {
    if (last[k] != kNoIndex) keyEndingAt[last[k]] = k;
  }
  for (size_t i = 0; i < registry.lines.size(); ++i) {
    AppendLine(out, registry, i);
    if (keyEndingAt[i] == kNoIndex) continue;
    for (const FileValue& v : registry.keys[keyEndingAt[i]].values) {
      if (v.line == kNoIndex) out += FormatValue(v);
    }
  }
  for (size_t k = 0; k < last.size(); ++k) {
    if (last[k] == kNoIndex) AppendSection(out, registry.keys[k]);
  }
  if (!EndsWithBlankLine(out)) out += '\n';
  return out;
}

}  // namespace plat::reg

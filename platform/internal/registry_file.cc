#include "platform/internal/registry_file.h"

#include <cstdio>

#include "platform/registry.h"
#include "platform/utf.h"

namespace plat::reg {
namespace {

constexpr const char* kHeader4 = "REGEDIT4";
constexpr const char* kHeader5 = "Windows Registry Editor Version 5.00";

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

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

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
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
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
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

// The data part after "=": a quoted text, dword:, hex:, hex(N):.
bool ParseData(const std::string& text, bool version5, uint32_t* type, std::vector<uint8_t>* data) {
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
    std::string utf8 = Utf16LeToUtf8(data->data(), data->size());
    data->assign(utf8.begin(), utf8.end());
  }
  return true;
}

// A value line: "name"=data or @=data.
bool ParseValueLine(const std::string& line, bool version5, FileValue* value) {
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
  return ParseData(Trim(line.substr(pos + 1)), version5, &value->type, &value->data);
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

}  // namespace

FileRegistry ParseRegistryFile(const std::string& bytes) {
  std::string text;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE) {
    text = Utf16LeToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
  } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = bytes.substr(3);
  } else {
    text = bytes;
  }
  FileRegistry registry;
  std::vector<std::string> lines = SplitLines(text);
  bool version5 = false;
  FileKey* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line == kHeader5) {
      version5 = true;
      continue;
    }
    if (line == kHeader4) continue;
    // A hex list goes on over the lines that end in a backslash.
    while (line.back() == '\\' && line.find("=hex") != std::string::npos && i + 1 < lines.size()) {
      line.pop_back();
      line += Trim(lines[++i]);
      if (line.empty()) break;
    }
    if (line.empty()) continue;
    // A broken section line is skipped like any other; values that follow stay
    // in the section before it.
    if (line[0] == '[' && line.back() == ']' && line.size() >= 3) {
      current = nullptr;
      if (line[1] == '-') continue;  // a key deletion: its values go nowhere
      std::string name = line.substr(1, line.size() - 2);
      current = FindKey(registry, name);
      if (current == nullptr) current = &AddKey(registry, name);
      continue;
    }
    FileValue value;
    if (current != nullptr && ParseValueLine(line, version5, &value)) {
      PutValue(*current, value.name, value.type, std::move(value.data));
    }
  }
  return registry;
}

std::string FormatRegistryFile(const FileRegistry& registry) {
  std::string out = std::string(kHeader4) + "\n";
  for (const FileKey& key : registry.keys) {
    out += "\n[" + key.path + "]\n";
    for (const FileValue& v : key.values)
      out += FormatValue(v);
  }
  return out + "\n";
}

std::string LocalMachinePath(const std::string& path) {
  return path.empty() ? std::string(kLocalMachine) : std::string(kLocalMachine) + "\\" + path;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool KeyExists(const FileRegistry& registry, const std::string& sectionName) {
  if (SameName(sectionName, kLocalMachine)) return true;
  for (const FileKey& key : registry.keys) {
    if (SameName(key.path, sectionName)) return true;
    if (key.path.size() > sectionName.size() && key.path[sectionName.size()] == '\\' &&
        SameName(key.path.substr(0, sectionName.size()), sectionName)) {
      return true;
    }
  }
  return false;
}

FileKey* FindKey(FileRegistry& registry, const std::string& sectionName) {
  for (FileKey& key : registry.keys) {
    if (SameName(key.path, sectionName)) return &key;
  }
  return nullptr;
}

const FileKey* FindKey(const FileRegistry& registry, const std::string& sectionName) {
  return FindKey(const_cast<FileRegistry&>(registry), sectionName);
}

FileKey& AddKey(FileRegistry& registry, const std::string& sectionName) {
  registry.keys.push_back({sectionName, {}});
  return registry.keys.back();
}

const FileValue* FindValue(const FileKey& key, const std::string& name) {
  for (const FileValue& v : key.values) {
    if (SameName(v.name, name)) return &v;
  }
  return nullptr;
}

void PutValue(FileKey& key, const std::string& name, uint32_t type, std::vector<uint8_t> data) {
  for (FileValue& v : key.values) {
    if (SameName(v.name, name)) {
      v.type = type;
      v.data = std::move(data);
      return;
    }
  }
  key.values.push_back({name, type, std::move(data)});
}

bool RemoveValue(FileKey& key, const std::string& name) {
  for (size_t i = 0; i < key.values.size(); ++i) {
    if (SameName(key.values[i].name, name)) {
      key.values.erase(key.values.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

}  // namespace plat::reg

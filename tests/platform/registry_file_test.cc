#include <gtest/gtest.h>

#include "platform/internal/registry_file.h"
#include "platform/registry.h"

namespace {

using plat::reg::FileRegistry;
using plat::reg::FileValue;
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s, bool zero = true) {
  Bytes b(s.begin(), s.end());
  if (zero) b.push_back(0);
  return b;
}

const FileValue* Value(const FileRegistry& r, const std::string& key, const std::string& name) {
  const plat::reg::FileKey* k = plat::reg::FindKey(r, key);
  return k == nullptr ? nullptr : plat::reg::FindValue(*k, name);
}

void ExpectValue(const FileRegistry& r, const std::string& key, const std::string& name,
                 uint32_t type, const Bytes& data) {
  const FileValue* v = Value(r, key, name);
  ASSERT_NE(v, nullptr) << key << " " << name;
  EXPECT_EQ(v->type, type) << name;
  EXPECT_EQ(v->data, data) << name;
}

constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet";

TEST(RegistryFile, ReadsEveryValueFormOfRegedit4) {
  FileRegistry r = plat::reg::ParseRegistryFile(
      "REGEDIT4\r\n"
      "\r\n"
      "; a comment\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\r\n"
      "\"Home\"=\"C:\\\\Java \\\"1.8\\\"\\\\\"\r\n"
      "@=\"unnamed\"\r\n"
      "\"Count\"=dword:0000146a\r\n"
      "\"Expand\"=hex(2):25,4a,25,00\r\n"
      "\"Multi\"=hex(7):61,00,62,00,00\r\n"
      "\"Blob\"=hex:01,02,\\\r\n"
      "  03,ff\r\n"
      "\"NoZero\"=hex(1):41,42\r\n"
      "\"Odd\"=hex(b):01,00,00,00,00,00,00,00\r\n"
      "\"Empty\"=hex:\r\n"
      "\"Spaced\" = \"x\"\r\n"
      "\"Ünï\"=\"ä\"\r\n");
  ExpectValue(r, kKey, "Home", plat::reg::kTypeSz, Text("C:\\Java \"1.8\"\\"));
  ExpectValue(r, kKey, "", plat::reg::kTypeSz, Text("unnamed"));
  ExpectValue(r, kKey, "Count", plat::reg::kTypeDword, {0x6a, 0x14, 0, 0});
  ExpectValue(r, kKey, "Expand", plat::reg::kTypeExpandSz, Text("%J%"));
  ExpectValue(r, kKey, "Multi", plat::reg::kTypeMultiSz, {'a', 0, 'b', 0, 0});
  ExpectValue(r, kKey, "Blob", plat::reg::kTypeBinary, {1, 2, 3, 0xff});
  ExpectValue(r, kKey, "NoZero", plat::reg::kTypeSz, Text("AB", false));
  ExpectValue(r, kKey, "Odd", 0xb, {1, 0, 0, 0, 0, 0, 0, 0});
  ExpectValue(r, kKey, "Empty", plat::reg::kTypeBinary, {});
  ExpectValue(r, kKey, "Spaced", plat::reg::kTypeSz, Text("x"));
  ExpectValue(r, kKey, "Ünï", plat::reg::kTypeSz, Text("ä"));
}

TEST(RegistryFile, SkipsLinesItCannotParse) {
  FileRegistry r = plat::reg::ParseRegistryFile(
      "REGEDIT4\n"
      "\"Orphan\"=\"before any section\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n"
      "garbage without equals\n"
      "\"Open\"=\"no closing quote\n"
      "\"BadHex\"=hex:1g,02\n"
      "\"BigHex\"=hex:123\n"
      "\"BadDword\"=dword:123456789\n"
      "\"Trailing\"=\"x\" junk\n"
      "\"Unknown\"=qword:1\n"
      "\"Deleted\"=-\n"
      "[broken section\n"
      "\"Good\"=\"kept\"\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n"
      "\"AfterDelete\"=\"dropped\"\n"
      "\xff\xfe\x00garbage\n");
  ASSERT_EQ(r.keys.size(), 1u);
  ASSERT_EQ(r.keys[0].values.size(), 1u);
  ExpectValue(r, kKey, "Good", plat::reg::kTypeSz, Text("kept"));
}

TEST(RegistryFile, NamesCompareWithoutCaseAndRepeatsMerge) {
  FileRegistry r = plat::reg::ParseRegistryFile(
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\QUILLET]\n\"HOME\"=\"1\"\n"
      "[hkey_local_machine\\software\\quillet]\n\"home\"=\"2\"\n\"Other\"=\"3\"\n");
  ASSERT_EQ(r.keys.size(), 1u);
  ExpectValue(r, kKey, "Home", plat::reg::kTypeSz, Text("2"));
  ExpectValue(r, kKey, "OTHER", plat::reg::kTypeSz, Text("3"));
}

TEST(RegistryFile, AKeyExistsWhenNamedOrAKeyBelowIsNamed) {
  FileRegistry r =
      plat::reg::ParseRegistryFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet\\JRE]\n");
  auto exists = [&](const std::string& path) {
    return plat::reg::KeyExists(r, plat::reg::LocalMachinePath(path));
  };
  EXPECT_TRUE(exists(""));
  EXPECT_TRUE(exists("SOFTWARE"));
  EXPECT_TRUE(exists("software\\quillet"));
  EXPECT_TRUE(exists("SOFTWARE\\Quillet\\JRE"));
  EXPECT_FALSE(exists("SOFTWARE\\Quil"));
  EXPECT_FALSE(exists("SOFTWARE\\Quillet\\JRE\\Below"));
  EXPECT_TRUE(plat::reg::KeyExists(FileRegistry{}, "HKEY_LOCAL_MACHINE"));
}

// The export as Windows writes it: UTF-16LE with a byte order mark, texts of
// hex(2) and hex(7) in UTF-16LE too; the values read as RegQueryValueExA gives them.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xff\xfe";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xff);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(RegistryFile, ReadsVersion5ExportsInUtf16AndUtf8) {
  std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\r\n"
      u"\"Home\"=\"C:\\\\Jävä\"\r\n"
      u"\"Expand\"=hex(2):25,00,4a,00,25,00,00,00\r\n"
      u"\"Multi\"=hex(7):61,00,00,00,e4,00,00,00,00,00\r\n"
      u"\"Raw\"=hex(1):41,00,42,00\r\n"
      u"\"Bin\"=hex:41,00\r\n"
      u"\"Count\"=dword:00000002\r\n";
  FileRegistry r = plat::reg::ParseRegistryFile(Utf16Le(text));
  ExpectValue(r, kKey, "Home", plat::reg::kTypeSz, Text("C:\\Jävä"));
  ExpectValue(r, kKey, "Expand", plat::reg::kTypeExpandSz, Text("%J%"));
  ExpectValue(r, kKey, "Multi", plat::reg::kTypeMultiSz, Bytes{'a', 0, 0xc3, 0xa4, 0, 0});
  ExpectValue(r, kKey, "Raw", plat::reg::kTypeSz, Text("AB", false));
  ExpectValue(r, kKey, "Bin", plat::reg::kTypeBinary, Bytes{0x41, 0});
  ExpectValue(r, kKey, "Count", plat::reg::kTypeDword, Bytes{2, 0, 0, 0});

  FileRegistry utf8 = plat::reg::ParseRegistryFile(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n"
      "\"Home\"=\"Jävä\"\n\"Expand\"=hex(2):25,00,00,00\n");
  ExpectValue(utf8, kKey, "Home", plat::reg::kTypeSz, Text("Jävä"));
  ExpectValue(utf8, kKey, "Expand", plat::reg::kTypeExpandSz, Text("%"));
}

TEST(RegistryFile, WritesWhatItReadsBack) {
  FileRegistry r;
  plat::reg::AddKey(r, "HKEY_CURRENT_USER\\Other");
  plat::reg::FileKey& key = plat::reg::AddKey(r, kKey);
  Bytes big;
  for (int i = 0; i < 100; ++i)
    big.push_back(static_cast<uint8_t>(i * 7));
  plat::reg::PutValue(key, "Home", plat::reg::kTypeSz, Text("C:\\Java \"x\""));
  plat::reg::PutValue(key, "", plat::reg::kTypeSz, Text("root"));
  plat::reg::PutValue(key, "Lines", plat::reg::kTypeSz, Text("a\r\nb"));
  plat::reg::PutValue(key, "Inner", plat::reg::kTypeSz, Bytes{'a', 0, 'b', 0});
  plat::reg::PutValue(key, "NoZero", plat::reg::kTypeSz, Text("AB", false));
  plat::reg::PutValue(key, "Count", plat::reg::kTypeDword, Bytes{1, 2, 3, 4});
  plat::reg::PutValue(key, "Short", plat::reg::kTypeDword, Bytes{1, 2});
  plat::reg::PutValue(key, "Big", plat::reg::kTypeBinary, big);
  plat::reg::PutValue(key, "Expand", plat::reg::kTypeExpandSz, Text("%PATH%"));
  std::string text = plat::reg::FormatRegistryFile(r);
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(text.find("\"Home\"=\"C:\\\\Java \\\"x\\\"\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Count\"=dword:04030201\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",\\\n  "), std::string::npos) << "long lists are wrapped:\n" << text;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
  }
  FileRegistry back = plat::reg::ParseRegistryFile(text);
  ASSERT_EQ(back.keys.size(), 2u);
  EXPECT_EQ(back.keys[0].path, "HKEY_CURRENT_USER\\Other");
  ASSERT_EQ(back.keys[1].values.size(), key.values.size());
  for (const FileValue& v : key.values)
    ExpectValue(back, kKey, v.name, v.type, v.data);
}

TEST(RegistryFile, AWriteKeepsTheLinesItDidNotChange) {
  FileRegistry r = plat::reg::ParseRegistryFile(
      "REGEDIT4\r\n"
      "\r\n"
      "; settings of the suite\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\r\n"
      "\"Old\"=\"1\"\r\n"
      "garbage line\r\n"
      "\"Twice\"=\"a\"\r\n"
      "\"Blob\"=hex:01,02,\\\r\n"
      "    03\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n"
      "\"Ghost\"=\"g\"\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
      "\"Keep\"=dword:1\r\n"
      "[hkey_local_machine\\software\\quillet]\r\n"
      "\"twice\"=\"b\"\r\n"
      "\"Drop\"=\"x\"\r\n"
      "\r\n"
      "; the end\r\n");
  plat::reg::FileKey* quillet = plat::reg::FindKey(r, kKey);
  ASSERT_NE(quillet, nullptr);
  plat::reg::PutValue(*quillet, "old", plat::reg::kTypeSz, Text("2"));
  plat::reg::PutValue(*quillet, "New", plat::reg::kTypeSz, Text("n"));
  EXPECT_TRUE(plat::reg::RemoveValue(*quillet, "Twice"));
  EXPECT_TRUE(plat::reg::RemoveValue(*quillet, "Drop"));
  plat::reg::FileKey& fresh = plat::reg::AddKey(r, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Fresh");
  plat::reg::PutValue(fresh, "F", plat::reg::kTypeDword, {1, 0, 0, 0});
  // A changed value keeps its line's place, a deleted one loses every line that
  // gave it, a new one follows the last line of its key, a new key goes last.
  const std::string written =
      "REGEDIT4\n"
      "\n"
      "; settings of the suite\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n"
      "\"Old\"=\"2\"\n"
      "garbage line\n"
      "\"Blob\"=hex:01,02,\\\n"
      "    03\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n"
      "\"Ghost\"=\"g\"\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"
      "\"Keep\"=dword:1\n"
      "[hkey_local_machine\\software\\quillet]\n"
      "\"New\"=\"n\"\n"
      "\n"
      "; the end\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Fresh]\n"
      "\"F\"=dword:00000001\n"
      "\n";
  EXPECT_EQ(plat::reg::FormatRegistryFile(r), written);
  // Read back and written again unchanged, the file stays byte for byte.
  FileRegistry back = plat::reg::ParseRegistryFile(written);
  EXPECT_EQ(plat::reg::FormatRegistryFile(back), written);
  ExpectValue(back, kKey, "Old", plat::reg::kTypeSz, Text("2"));
  ExpectValue(back, kKey, "Blob", plat::reg::kTypeBinary, {1, 2, 3});
  EXPECT_EQ(Value(back, kKey, "Twice"), nullptr);
  ExpectValue(back, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Other", "Keep", plat::reg::kTypeDword,
              {1, 0, 0, 0});
}

TEST(RegistryFile, AVersion5ExportIsWrittenBackAsRegedit4) {
  std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"; exported\r\n"
      u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\r\n"
      u"\"Home\"=\"C:\\\\J\u00e4v\u00e4\"\r\n"
      u"\"Expand\"=hex(2):25,00,4a,00,25,00,00,00\r\n";
  FileRegistry r = plat::reg::ParseRegistryFile(Utf16Le(text));
  plat::reg::PutValue(*plat::reg::FindKey(r, kKey), "New", plat::reg::kTypeSz, Text("n"));
  // The texts of hex(2) were UTF-16: they are written anew as the single-byte
  // data they read as.
  EXPECT_EQ(
      plat::reg::FormatRegistryFile(r),
      "REGEDIT4\n\n; exported\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillet]\n"
      "\"Home\"=\"C:\\\\J\xc3\xa4v\xc3\xa4\"\n\"Expand\"=hex(2):25,4a,25,00\n\"New\"=\"n\"\n\n");
}

TEST(RegistryFile, ManyKeysAndValuesAreAllFound) {
  std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide]\n";
  constexpr int kCount = 40000;
  for (int i = 0; i < kCount; ++i)
    text += "\"V" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
  for (int i = 0; i < kCount; ++i)
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Deep\\K" + std::to_string(i) + "]\n\"V\"=\"v\"\n";
  FileRegistry r = plat::reg::ParseRegistryFile(text);
  ASSERT_EQ(r.keys.size(), kCount + 1u);
  for (int i : {0, 1, kCount / 2, kCount - 1}) {
    std::string n = std::to_string(i);
    ExpectValue(r, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide", "v" + n, plat::reg::kTypeDword,
                {static_cast<uint8_t>(i % 10), 0, 0, 0});
    ExpectValue(r, "HKEY_LOCAL_MACHINE\\SOFTWARE\\DEEP\\k" + n, "V", plat::reg::kTypeSz, Text("v"));
  }
  EXPECT_TRUE(plat::reg::KeyExists(r, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Deep"));
  EXPECT_FALSE(plat::reg::KeyExists(r, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Deep\\K40000"));
  // A value removed from the middle leaves every other one found.
  plat::reg::FileKey* wide = plat::reg::FindKey(r, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide");
  ASSERT_TRUE(plat::reg::RemoveValue(*wide, "V7"));
  EXPECT_EQ(plat::reg::FindValue(*wide, "V7"), nullptr);
  ExpectValue(r, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide", "V8", plat::reg::kTypeDword, {8, 0, 0, 0});
  ExpectValue(r, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide", "V39999", plat::reg::kTypeDword,
              {9, 0, 0, 0});
}

}  // namespace

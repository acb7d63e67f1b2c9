// The launcher's properties reader over any bytes: keys and values never hold
// the bytes that end them, and a table written out reads back the same (each
// text up to its first zero byte, where the written form ends it).
#include <cstdio>

#include "launcher/properties.h"
#include "tests/fuzz/fuzz_support.h"

namespace pelorin::fuzz {
namespace {

quillet::PropertyTable Load(const void* bytes, size_t size) {
  quillet::PropertyTable table;
  // fmemopen refuses an empty buffer; an empty file reads as no entries.
  if (size == 0) return table;
  std::FILE* file = fmemopen(const_cast<void*>(bytes), size, "rb");
  FUZZ_CHECK(file != nullptr);
  table.load(file);
  std::fclose(file);
  return table;
}

std::string Dump(const quillet::PropertyTable& table) {
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  FUZZ_CHECK(out != nullptr);
  FUZZ_CHECK(table.dump(out));
  std::fclose(out);
  std::string dumped(text, length);
  std::free(text);
  return dumped;
}

std::string UpToZero(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelorin::fuzz;
  quillet::PropertyTable table = Load(data, size);
  for (const quillet::PropertyEntry& entry : table.entries) {
    FUZZ_CHECK(entry.key.find_first_of(std::string("=\r\n", 3)) == std::string::npos);
    FUZZ_CHECK(entry.value.find_first_of(std::string("\r\n", 2)) == std::string::npos);
  }
  if (!table.entries.empty()) {
    const quillet::PropertyEntry& first = table.entries.front();
    FUZZ_CHECK(table.getValue(first.key, "") == first.value);
  }
  std::string dumped = Dump(table);
  quillet::PropertyTable again = Load(dumped.data(), dumped.size());
  FUZZ_CHECK(again.entries.size() == table.entries.size());
  for (size_t i = 0; i < table.entries.size(); ++i) {
    FUZZ_CHECK(again.entries[i].key == UpToZero(table.entries[i].key));
    FUZZ_CHECK(again.entries[i].value == UpToZero(table.entries[i].value));
  }
  return 0;
}

// The registry file's parser over any bytes (both export versions), and the
// round trip through the writer: what was read is written so that it reads back
// the same, and writing that again gives the same text.
#include "platform/internal/registry_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace pelorin::fuzz {
namespace {

using plat::reg::FileKey;
using plat::reg::FileRegistry;
using plat::reg::FileValue;

bool Same(const FileRegistry& a, const FileRegistry& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (size_t k = 0; k < a.keys.size(); ++k) {
    const FileKey& x = a.keys[k];
    const FileKey& y = b.keys[k];
    if (x.path != y.path || x.values.size() != y.values.size()) return false;
    for (size_t v = 0; v < x.values.size(); ++v) {
      const FileValue& p = x.values[v];
      const FileValue& q = y.values[v];
      if (p.name != q.name || p.type != q.type || p.data != q.data) return false;
    }
  }
  return true;
}

// Key paths and value names are unique without regard to letter case, and the
// lookups find each one.
void CheckLookups(const FileRegistry& registry) {
  for (const FileKey& key : registry.keys) {
    FUZZ_CHECK(plat::reg::FindKey(registry, key.path) == &key);
    FUZZ_CHECK(plat::reg::KeyExists(registry, key.path));
    for (const FileValue& value : key.values)
      FUZZ_CHECK(plat::reg::FindValue(key, value.name) == &value);
  }
}

}  // namespace
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelorin::fuzz;
  FileRegistry first = plat::reg::ParseRegistryFile(AsText(data, size));
  CheckLookups(first);
  std::string written = plat::reg::FormatRegistryFile(first);
  FileRegistry second = plat::reg::ParseRegistryFile(written);
  FUZZ_CHECK(Same(first, second));
  FUZZ_CHECK(plat::reg::FormatRegistryFile(second) == written);
  return 0;
}

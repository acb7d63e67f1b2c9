/*
 * Runs one table of inputs through the 32-bit and 64-bit forms of Fnv1a and compares each result
 * with a fixed FNV-1a value, so both widths share their cases.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/fnv1a.h"

namespace {

TEST(Fnv1a, GivesTheKnownHashesOfBothWidths) {
  struct Case {
    const char* bytes;
    uint32_t hash32;
    uint64_t hash64;
  } cases[] = {
      {"", 0x811c9dc5u, 0xcbf29ce484222325ull},
      {"a", 0xe40c292cu, 0xaf63dc4c8601ec8cull},
      {"foobar", 0xbf9cf968u, 0x85944171f73967e8ull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::Fnv1a<uint32_t>(c.bytes), c.hash32) << c.bytes;
    EXPECT_EQ(plat::Fnv1a<uint64_t>(c.bytes), c.hash64) << c.bytes;
  }
}

}  // namespace

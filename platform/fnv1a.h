// The FNV-1a hash of bytes, 32 or 64 bits wide: one algorithm, each width with
// its own offset basis and prime. Header only, for every part of the tree.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

template <class Hash>
struct Fnv1aParameters;

template <>
struct Fnv1aParameters<uint32_t> {
  static constexpr uint32_t kOffsetBasis = 2166136261u;
  static constexpr uint32_t kPrime = 16777619u;
};

template <>
struct Fnv1aParameters<uint64_t> {
  static constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
  static constexpr uint64_t kPrime = 0x100000001b3ull;
};

// From hash, the hash of the bytes before these when they come in parts.
template <class Hash>
constexpr Hash Fnv1a(std::string_view bytes, Hash hash = Fnv1aParameters<Hash>::kOffsetBasis) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= Fnv1aParameters<Hash>::kPrime;
  }
  return hash;
}

}  // namespace plat

// An object followed in the same allocation by its texts: one allocation, one
// release, and the texts' bytes right after the fields that describe them.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace plat {

template <typename T>
struct TrailingDelete {
  void operator()(T* object) const {
    object->~T();
    ::operator delete(static_cast<void*>(object));
  }
};

// Owns an object made by NewWithTexts.
template <typename T>
using WithTexts = std::unique_ptr<T, TrailingDelete<T>>;

// Constructs T from args in a block with room for textBytes after its first
// textsAt bytes (sizeof(T) unless T keeps its texts in its own tail padding).
// Null when there is no memory; nothing is thrown.
template <typename T, typename... Args>
WithTexts<T> NewWithTexts(size_t textBytes, size_t textsAt, Args&&... args) {
  size_t size = textsAt + textBytes;
  if (size < sizeof(T)) size = sizeof(T);
  void* block = ::operator new(size, std::nothrow);
  if (block == nullptr) return nullptr;
  return WithTexts<T>(new (block) T{std::forward<Args>(args)...});
}

template <typename T, typename... Args>
WithTexts<T> NewWithTexts(size_t textBytes, Args&&... args) {
  return NewWithTexts<T>(textBytes, sizeof(T), std::forward<Args>(args)...);
}

// Where the texts of an object made with the default textsAt begin.
template <typename T>
char* TextsOf(T* object) {
  return reinterpret_cast<char*>(object + 1);
}
template <typename T>
const char* TextsOf(const T* object) {
  return reinterpret_cast<const char*>(object + 1);
}

// Where the texts of an object made with that textsAt begin.
template <typename T>
char* TextsOf(T* object, size_t textsAt) {
  return reinterpret_cast<char*>(object) + textsAt;
}
template <typename T>
const char* TextsOf(const T* object, size_t textsAt) {
  return reinterpret_cast<const char*>(object) + textsAt;
}

// Copies text to `to` with a zero after it; gives the place after the zero.
inline char* PutText(std::string_view text, char* to) {
  to += text.copy(to, text.size());
  *to = '\0';
  return to + 1;
}

}  // namespace plat

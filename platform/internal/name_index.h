// Internal to the POSIX layer: an index of items by a name each item carries,
// for thousands of items at a few bytes each. Open addressing on the name's
// FNV-1a hash with linear probing, a power of two of slots kept at most three
// quarters full; erasing shifts the probe run back, so no slot is left as a
// tombstone. Items are borrowed, and at most one per name is indexed.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "platform/fnv1a.h"

namespace plat::posix {

// NameOf(const Item*) gives the item's name, which must not change while the
// item is indexed.
template <class Item, std::string_view (*NameOf)(const Item*)>
class NameIndex {
 public:
  Item* Find(std::string_view name) const {
    if (count_ == 0) return nullptr;
    return slots_[SlotOf(name)];
  }

  // Adds an item whose name is not indexed yet; false without memory.
  bool Insert(Item* item) {
    if ((count_ + 1) * 4 > (mask_ + 1) * 3 && !Grow()) return false;
    slots_[SlotOf(NameOf(item))] = item;
    ++count_;
    return true;
  }

  // Puts now, of the same name, in the place of the item indexed for it.
  void Replace(Item* now) { slots_[SlotOf(NameOf(now))] = now; }

  void Erase(std::string_view name) {
    if (count_ == 0) return;
    uint32_t hole = SlotOf(name);
    if (slots_[hole] == nullptr) return;
    slots_[hole] = nullptr;
    --count_;
    // Moves back every later item of the run whose home is not between the
    // hole and it, so that lookups still reach it.
    for (uint32_t at = (hole + 1) & mask_; slots_[at] != nullptr; at = (at + 1) & mask_) {
      uint32_t home = Home(NameOf(slots_[at]));
      if (((at - home) & mask_) >= ((at - hole) & mask_)) {
        slots_[hole] = slots_[at];
        slots_[at] = nullptr;
        hole = at;
      }
    }
  }

  uint32_t size() const { return count_; }

  template <class Visit>
  void ForEach(Visit visit) const {
    for (uint32_t at = 0; count_ != 0 && at <= mask_; ++at) {
      if (slots_[at] != nullptr) visit(slots_[at]);
    }
  }

 private:
  static constexpr uint32_t kFirstSlots = 16;

  uint32_t Home(std::string_view name) const { return Fnv1a<uint32_t>(name) & mask_; }

  // The item's slot, or the free one where it goes.
  uint32_t SlotOf(std::string_view name) const {
    uint32_t at = Home(name);
    while (slots_[at] != nullptr && NameOf(slots_[at]) != name)
      at = (at + 1) & mask_;
    return at;
  }

  bool Grow() {
    uint32_t slots = slots_ ? (mask_ + 1) * 2 : kFirstSlots;
    std::unique_ptr<Item*[]> grown(new (std::nothrow) Item*[slots]());
    if (!grown) return false;
    std::unique_ptr<Item*[]> old = std::move(slots_);
    uint32_t oldSlots = old ? mask_ + 1 : 0;
    slots_ = std::move(grown);
    mask_ = slots - 1;
    for (uint32_t at = 0; at < oldSlots; ++at) {
      if (old[at] != nullptr) slots_[SlotOf(NameOf(old[at]))] = old[at];
    }
    return true;
  }

  std::unique_ptr<Item*[]> slots_;
  uint32_t mask_ = 0;
  uint32_t count_ = 0;
};

}  // namespace plat::posix

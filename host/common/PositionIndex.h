// An index of the positions of a sequence that its owner keeps beside it
// (ids in a list, roots in a vector): each position is filed under the hash
// of its element, and a lookup is settled by the owner's own comparison of
// the candidates. The index holds no copy of the elements, so it stays valid
// when the sequence grows, moves or is copied along with it.
//
// Open addressing over one flat array of eight-byte slots, at most half
// full. Unlike the node-based standard containers it makes no allocation per
// element, and growing re-files the slots from the hash bits they keep
// without touching the elements, so a large index costs little more per
// element than a small one. Writers one at a time; concurrent Find is fine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace hostindex {

class PositionIndex {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  // The first position filed under `hash` that `matches(position)` accepts;
  // kNone when there is none.
  template <typename Matches>
  std::size_t Find(std::size_t hash, Matches matches) const {
    if (slots_.empty()) return kNone;
    const std::uint32_t tag = Tag(hash);
    for (std::size_t i = Home(tag);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.position == kFree) return kNone;
      if (slot.tag == tag && matches(slot.position)) return slot.position;
    }
  }

  // Room for `count` positions in all: Add makes no allocation until the
  // index holds that many. Throws std::bad_alloc, leaving the index as it
  // was, when the room cannot be had.
  void Reserve(std::size_t count) {
    if (count > kMaximumCount || count > std::vector<Slot>().max_size() / 2) throw std::bad_alloc();
    std::size_t capacity = slots_.empty() ? kMinimumSlots : slots_.size();
    unsigned int bits = slots_.empty() ? kMinimumBits : bits_;
    while (capacity / 2 < count) {
      capacity *= 2;
      ++bits;
    }
    if (capacity == slots_.size()) return;
    std::vector<Slot> grown(capacity, Slot{0, kFree});
    std::vector<Slot> old(std::move(slots_));
    slots_ = std::move(grown);
    bits_ = bits;
    for (const Slot& slot : old) {
      if (slot.position != kFree) Place(slot);
    }
  }

  // Files `position` under `hash`. Allocates only when the index holds as
  // many positions as Reserve made room for; std::bad_alloc then leaves it
  // as it was.
  void Add(std::size_t hash, std::size_t position) {
    Reserve(used_ + 1);
    Place(Slot{Tag(hash), static_cast<std::uint32_t>(position)});
    ++used_;
  }

  void Clear() {
    std::vector<Slot>().swap(slots_);
    used_ = 0;
    bits_ = 0;
  }

  std::size_t Size() const { return used_; }

 private:
  struct Slot {
    std::uint32_t tag;       // the mixed hash's high half: where the slot belongs
    std::uint32_t position;  // kFree: the slot is free
  };
  static constexpr std::uint32_t kFree = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::size_t kMinimumSlots = 16;
  static constexpr unsigned int kMinimumBits = 4;
  // A tag picks one of at most 2^32 slots, half of them used.
  static constexpr std::size_t kMaximumCount = std::size_t{1} << 31;

  // Multiplicative mixing: the standard hash of a pointer is the address
  // itself, whose low bits are always zero; the high bits of the product
  // depend on every bit of the hash.
  static std::uint32_t Tag(std::size_t hash) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 32);
  }
  std::size_t Home(std::uint32_t tag) const { return static_cast<std::size_t>(tag >> (32 - bits_)); }

  void Place(const Slot& slot) {
    std::size_t i = Home(slot.tag);
    while (slots_[i].position != kFree) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  unsigned int bits_ = 0;  // slots_.size() == 2^bits_ when not empty
};

}  // namespace hostindex

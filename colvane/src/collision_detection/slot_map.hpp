#pragma once
// Slot maps with versioned keys, for the engine's hazards and a layout's
// placed copies, and a secondary map indexed by the same keys.
//
// Slot 0 is a sentinel, so real keys start at index 1. A slot's version is
// odd while it is occupied and even while it is free; a freed slot goes to
// the front of the free list and is reused first, with a new version, so old
// keys stay stale. At most 2^32 - 1 slots exist. A stale key where a live one
// is required is a BrokenInvariant.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/broken_invariant.hpp"

namespace colvane {

template <class Tag>
struct SlotKey {
  std::uint32_t index = 0;
  std::uint32_t version = 0;

  friend bool operator==(const SlotKey&, const SlotKey&) noexcept = default;
};

inline constexpr std::size_t max_slot_count = std::numeric_limits<std::uint32_t>::max();  // 2^32 - 1

template <class T, class Key>
class SlotMap {
  struct Slot {
    std::uint32_t version = 0;
    std::uint32_t next_free = 0;  // 0: end of the free list
    std::optional<T> value;
  };

 public:
  SlotMap() { slots_.push_back(Slot{}); }

  Key insert(T value) {
    if (free_head_ != 0) {
      const std::uint32_t index = free_head_;
      Slot& s = slots_[index];
      free_head_ = s.next_free;
      s.next_free = 0;
      s.version += 1;
      s.value.emplace(std::move(value));
      ++len_;
      return Key{index, s.version};
    }
    if (slots_.size() >= max_slot_count) throw BrokenInvariant("slot map is full");
    const auto index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(Slot{1, 0, std::move(value)});
    ++len_;
    return Key{index, 1};
  }

  bool contains(Key k) const noexcept {
    return k.index != 0 && k.index < slots_.size() && (k.version & 1u) == 1u && slots_[k.index].version == k.version;
  }

  const T* get(Key k) const noexcept { return contains(k) ? &*slots_[k.index].value : nullptr; }
  T* get_mut(Key k) noexcept { return contains(k) ? &*slots_[k.index].value : nullptr; }

  // The value of a live key; a stale key is a BrokenInvariant.
  const T& at(Key k) const {
    if (!contains(k)) throw BrokenInvariant(stale_text(k));
    return *slots_[k.index].value;
  }
  T& at_mut(Key k) {
    if (!contains(k)) throw BrokenInvariant(stale_text(k));
    return *slots_[k.index].value;
  }

  // Frees the slot of a live key and hands back its value; nullopt when stale.
  std::optional<T> remove(Key k) {
    if (!contains(k)) return std::nullopt;
    Slot& s = slots_[k.index];
    std::optional<T> out = std::move(s.value);
    s.value.reset();
    s.version += 1;
    s.next_free = free_head_;
    free_head_ = k.index;
    --len_;
    return out;
  }

  std::size_t size() const noexcept { return len_; }
  bool empty() const noexcept { return len_ == 0; }

  // Visits the occupied slots in slot order: f(Key, const T&).
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 1; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if (s.value) f(Key{static_cast<std::uint32_t>(i), s.version}, *s.value);
    }
  }
  template <class F>
  void for_each_mut(F&& f) {
    for (std::size_t i = 1; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      if (s.value) f(Key{static_cast<std::uint32_t>(i), s.version}, *s.value);
    }
  }

  // Structure, for comparisons in tests: slot count (sentinel included),
  // versions and the free list from its front.
  std::size_t slot_count() const noexcept { return slots_.size(); }
  std::uint32_t slot_version(std::size_t i) const noexcept { return slots_[i].version; }
  std::vector<std::uint32_t> free_list() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = free_head_; i != 0; i = slots_[i].next_free) out.push_back(i);
    return out;
  }

 private:
  static std::string stale_text(Key k) {
    return fmt::format("stale slot map key: index {}, version {}", k.index, k.version);
  }

  std::vector<Slot> slots_;
  std::uint32_t free_head_ = 0;
  std::size_t len_ = 0;
};

// A map from slot-map keys to values, stored by slot index with the key's
// version. Clearing keeps the storage.
template <class V, class Key>
class SecondaryMap {
  struct Entry {
    std::uint32_t version = 0;
    bool occupied = false;
    V value{};
  };

 public:
  enum class InsertResult : std::uint8_t {
    Added,      // the slot held nothing
    Rewritten,  // same version: value replaced
    Replaced,   // newer version: entry replaced
    Ignored,    // older version: nothing changed
  };

  InsertResult insert(Key k, const V& value) {
    if (k.index >= entries_.size()) entries_.resize(static_cast<std::size_t>(k.index) + 1);
    Entry& e = entries_[k.index];
    if (!e.occupied) {
      e = Entry{k.version, true, value};
      auto pos = order_.begin();
      while (pos != order_.end() && *pos < k.index) ++pos;
      order_.insert(pos, k.index);
      return InsertResult::Added;
    }
    if (e.version == k.version) {
      e.value = value;
      return InsertResult::Rewritten;
    }
    if (k.version > e.version) {
      e.version = k.version;
      e.value = value;
      return InsertResult::Replaced;
    }
    return InsertResult::Ignored;
  }

  bool contains(Key k) const noexcept {
    return k.index < entries_.size() && entries_[k.index].occupied && entries_[k.index].version == k.version;
  }
  const V* get(Key k) const noexcept { return contains(k) ? &entries_[k.index].value : nullptr; }

  bool remove(Key k) {
    if (!contains(k)) return false;
    entries_[k.index].occupied = false;
    for (auto it = order_.begin(); it != order_.end(); ++it) {
      if (*it == k.index) {
        order_.erase(it);
        break;
      }
    }
    return true;
  }

  void clear() noexcept {
    for (std::uint32_t i : order_) entries_[i].occupied = false;
    order_.clear();
  }

  std::size_t size() const noexcept { return order_.size(); }
  bool empty() const noexcept { return order_.empty(); }

  // Visits the entries in slot order: f(Key, const V&).
  template <class F>
  void for_each(F&& f) const {
    for (std::uint32_t i : order_) f(Key{i, entries_[i].version}, entries_[i].value);
  }

 private:
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> order_;  // occupied slot indices, ascending
};

}  // namespace colvane

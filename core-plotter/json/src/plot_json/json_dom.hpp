#pragma once
// Parsing JSON text into an ordered value in time linear in its size.
//
// The library's own parser files every key of an object through the ordered
// map's lookup, which walks the object: an object of n keys costs n²/2 key
// comparisons (100,000 keys take seconds). This builder appends each key to
// its object directly and finds a repeated one through a hash table of entry
// positions kept beside the object while it is being read (built once the
// object has more than a few keys). The value is the one the library builds: keys in the
// order of the text, a repeated key keeps its first place and its last value.
// It also reports the first key repeated within one object, which the strict
// readers refuse.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

namespace zeft::plotter::json {

template <class J>
class LinearDomBuilder {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  explicit LinearDomBuilder(J& root) : root_(root) {}

  bool null() { return put(J(nullptr)) != nullptr; }
  bool boolean(bool v) { return put(J(v)) != nullptr; }
  bool number_integer(number_integer_t v) { return put(J(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return put(J(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return put(J(v)) != nullptr; }
  bool string(string_t& v) { return put(J(std::move(v))) != nullptr; }
  bool binary(binary_t& v) { return put(J::binary(std::move(v))) != nullptr; }

  bool start_object(std::size_t) {
    J* slot = put(J(nlohmann::detail::value_t::object));
    stack_.push_back(Frame{slot, nullptr, {}});
    return true;
  }
  bool key(string_t& k) {
    Frame& f = stack_.back();
    using Entries = typename J::object_t::Container;
    Entries& list = f.value->template get_ref<typename J::object_t&>();
    const std::optional<std::size_t> found = find(f, list, k);
    if (found) {
      if (!repeated_) repeated_ = k;
      f.pending = &list[*found].second;
      return true;
    }
    list.emplace_back(std::move(k), J());
    f.pending = &list.back().second;
    if (list.size() > small_object) remember(f, list, list.size() - 1);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    J* slot = put(J(nlohmann::detail::value_t::array));
    stack_.push_back(Frame{slot, nullptr, {}});
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  // The library's text of the syntax error, when there was one.
  const std::optional<std::string>& error() const { return error_; }
  // The first key given twice within one object.
  const std::optional<string_t>& repeated_key() const { return repeated_; }

 private:
  static constexpr std::size_t small_object = 8;

  struct Frame {
    J* value;
    J* pending;  // the value slot of the last key (objects)
    // Open addressing over the entries' positions (position + 1, 0 = free),
    // used once the object has more than a few keys; no key is copied.
    std::vector<std::uint32_t> slots;
  };

  template <class Entries>
  static std::optional<std::size_t> find(const Frame& f, const Entries& list, const string_t& k) {
    if (f.slots.empty()) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].first == k) return i;
      }
      return std::nullopt;
    }
    const std::size_t mask = f.slots.size() - 1;
    for (std::size_t s = std::hash<string_t>{}(k) & mask;; s = (s + 1) & mask) {
      const std::uint32_t at = f.slots[s];
      if (at == 0) return std::nullopt;
      if (list[at - 1].first == k) return at - 1;
    }
  }

  // Files entry i in the table, building or doubling it as needed (load at most 1/2).
  template <class Entries>
  static void remember(Frame& f, const Entries& list, std::size_t i) {
    if (f.slots.size() < 2 * list.size()) {
      std::size_t size = 64;
      while (size < 4 * list.size()) size *= 2;
      f.slots.assign(size, 0);
      for (std::size_t j = 0; j + 1 < list.size(); ++j) place(f, list[j].first, j);
      if (i + 1 < list.size()) return;
    }
    place(f, list[i].first, i);
  }

  static void place(Frame& f, const string_t& key, std::size_t i) {
    const std::size_t mask = f.slots.size() - 1;
    std::size_t s = std::hash<string_t>{}(key) & mask;
    while (f.slots[s] != 0) s = (s + 1) & mask;
    f.slots[s] = static_cast<std::uint32_t>(i + 1);
  }

  // Stores a value where the text puts it; a container's children are added
  // only while it is the innermost open one, so the pointer stays valid.
  J* put(J&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = stack_.back();
    if (f.value->is_array()) {
      auto& items = f.value->template get_ref<typename J::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *f.pending = std::move(v);
    return f.pending;
  }

  J& root_;
  std::vector<Frame> stack_;
  std::optional<std::string> error_;
  std::optional<string_t> repeated_;
};

// The parsed value, or nothing for text that is not JSON (`error` then holds
// the library's description when given). `repeated` receives the first key
// given twice within one object.
template <class J>
std::optional<J> parse_linear(std::string_view text, std::string* error = nullptr,
                              std::optional<typename J::string_t>* repeated = nullptr) {
  J value;
  LinearDomBuilder<J> builder(value);
  const bool ok = J::sax_parse(text.begin(), text.end(), &builder);
  if (repeated != nullptr) *repeated = builder.repeated_key();
  if (!ok) {
    if (error != nullptr) *error = builder.error().value_or("syntax error");
    return std::nullopt;
  }
  return value;
}

}  // namespace zeft::plotter::json

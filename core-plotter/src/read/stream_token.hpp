#pragma once
// One command of a plotter stream as the reader saw it.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace zeft::plotter {

// A token's numbers. Nearly every token of a long stream is a move with two,
// so two are held in place and only a longer list takes memory of its own: a
// stream of a few hundred thousand moves reads back without an allocation per
// move.
class TokenNumbers {
 public:
  TokenNumbers() = default;
  TokenNumbers(std::initializer_list<double> values) { assign(values.begin(), values.size()); }
  TokenNumbers(const std::vector<double>& values) { assign(values.data(), values.size()); }  // NOLINT: as a list
  TokenNumbers(const TokenNumbers& other) { assign(other.data(), other.size_); }
  TokenNumbers(TokenNumbers&& other) noexcept { take(other); }
  TokenNumbers& operator=(const TokenNumbers& other) {
    if (this != &other) {
      size_ = 0;
      assign(other.data(), other.size_);
    }
    return *this;
  }
  TokenNumbers& operator=(TokenNumbers&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~TokenNumbers() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const double* data() const { return on_heap() ? heap_ : held_; }
  const double* begin() const { return data(); }
  const double* end() const { return data() + size_; }
  double operator[](std::size_t i) const { return data()[i]; }

  void push_back(double value) {
    if (size_ == capacity_) grow(capacity_ * 2);
    (on_heap() ? heap_ : held_)[size_++] = value;
  }

  bool operator==(const TokenNumbers& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

 private:
  static constexpr std::size_t kHeld = 2;
  bool on_heap() const { return capacity_ > kHeld; }
  void assign(const double* values, std::size_t n) {
    if (n > capacity_) grow(n);
    std::copy(values, values + n, on_heap() ? heap_ : held_);
    size_ = n;
  }
  void grow(std::size_t capacity) {
    auto* more = new double[capacity];
    std::copy(data(), data() + size_, more);
    release();
    heap_ = more;
    capacity_ = capacity;
  }
  void release() {
    if (on_heap()) delete[] heap_;
    capacity_ = kHeld;
  }
  void take(TokenNumbers& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.on_heap()) {
      heap_ = other.heap_;
    } else {
      std::copy(other.held_, other.held_ + other.size_, held_);
    }
    other.size_ = 0;
    other.capacity_ = kHeld;
  }

  std::size_t size_ = 0;
  std::size_t capacity_ = kHeld;
  union {
    double held_[kHeld];
    double* heap_;
  };
};

struct StreamToken {
  // HP-GL: the command letters, upper-cased. DM/PL: the pen command the word
  // stands for ("PU", "PD", "PA", "IN"), or the word's own text with its numbers.
  std::string mnemonic;
  TokenNumbers params;
  std::size_t position = 0;  // index of the first character, in characters after any emulation switch
  bool bang = false;         // HP-GL token written with a leading "!"

  bool operator==(const StreamToken&) const = default;
};

}  // namespace zeft::plotter

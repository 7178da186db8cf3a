#pragma once
// A broken invariant inside the nesting engine ends the current nesting run.
//
// It is the engine's one exception type: thrown in every build type (never an
// assert), never swallowed inside the engine, and caught only by the nesting
// service, which turns its message into the run's answer. Construction
// failures that a caller can expect (bad input outlines, bad rectangles) are
// values (std::expected<T, std::string>) instead.
#include <exception>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace colvane {

class BrokenInvariant : public std::exception {
 public:
  explicit BrokenInvariant(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

// Throws a BrokenInvariant with the formatted message.
template <typename... Args>
[[noreturn]] void broken_invariant(fmt::format_string<Args...> f, Args&&... args) {
  throw BrokenInvariant(fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace colvane

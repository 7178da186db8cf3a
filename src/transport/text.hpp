#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zeft::transport {

// `text` without leading and trailing white space (blank, tab, line ends).
std::string_view trim(std::string_view text);

// The lines of `text`, split at "\n" (a last line without a line end included).
std::vector<std::string_view> lines_of(std::string_view text);

// The blank-delimited words of `text`.
std::vector<std::string_view> words_of(std::string_view text);

std::string to_lower(std::string_view text);

}  // namespace zeft::transport

#pragma once
// A list of texts as the check's messages write it: ["IN", "PA"].

#include <string>
#include <vector>

namespace zeft::plotter {

// Each element in double quotes (a quote or backslash inside escaped with a
// backslash, control characters as escapes such as \n), separated by ", ".
std::string list_form(const std::vector<std::string>& items);

}  // namespace zeft::plotter

/*
 * Builds the bracketed, comma-separated text through quoted_text, so an empty list gives [] and a
 * single item no comma.
 */
#include "check/list_form.hpp"

#include "driver/quoted_text.hpp"

namespace zeft::plotter {

std::string list_form(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted_text(items[i]);
  }
  out += "]";
  return out;
}

}  // namespace zeft::plotter

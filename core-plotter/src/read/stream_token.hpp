#pragma once
// One command of a plotter stream as the reader saw it.

#include <cstddef>
#include <string>
#include <vector>

namespace zeft::plotter {

struct StreamToken {
  // HP-GL: the command letters, upper-cased. DM/PL: the pen command the word
  // stands for ("PU", "PD", "PA", "IN"), or the word's own text with its numbers.
  std::string mnemonic;
  std::vector<double> params;
  std::size_t position = 0;  // index of the first character, in characters after any emulation switch
  bool bang = false;         // HP-GL token written with a leading "!"

  bool operator==(const StreamToken&) const = default;
};

}  // namespace zeft::plotter

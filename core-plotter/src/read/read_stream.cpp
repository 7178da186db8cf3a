/*
 * Chains the steps of a read: strip the switch the driver declares, tokenize in its dialect, then
 * trace the pen. A tokenizer error is passed on unchanged and nothing is traced.
 */
#include "read/read_stream.hpp"

#include <string_view>

#include "read/pen_interpreter.hpp"
#include "read/stream_text.hpp"
#include "read/stream_tokens.hpp"

namespace zeft::plotter {

namespace {

// Written out here rather than shared with the emitter: the read-back is a second,
// independent reading of the stream.
std::string_view switch_bytes(Emulation emulation) {
  static constexpr std::string_view hpgl = "\x1b;@:\r\nSET EMULATION = HPGL.\r\nEND.\r\n";
  static constexpr std::string_view dmpl = "\x1b;@:\r\nSET EMULATION = DMPL.\r\nEND.\r\n";
  return emulation == Emulation::summa_hpgl ? hpgl : dmpl;
}

}  // namespace

std::expected<ReadBack, PlotError> read_stream(std::string_view text, const Driver& driver) {
  if (driver.language.emulation) {
    const std::string_view prefix = switch_bytes(*driver.language.emulation);
    if (text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix) {
      text.remove_prefix(prefix.size());
    }
  }
  // Built after the prefix is gone, so positions count from the first character behind it.
  const StreamText chars(text);
  auto tokens = driver.language.dialect == Dialect::dmpl ? tokenize_dmpl(chars) : tokenize_hpgl(chars);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  ReadBack out;
  out.tokens = std::move(*tokens);
  // The tokens must already be in out, because the interpreter reads them there and adds its
  // results beside them.
  interpret_tokens(out, driver.geometry.plu_per_inch);
  return out;
}

}  // namespace zeft::plotter

#pragma once

namespace zeft {

// Prepares the process before anything else runs: the broken-pipe signal is
// ignored (writing into a closed pipe or socket fails with an error instead of
// ending the process), and standard input, output and error are opened on the
// null device when the process started with any of them closed.
void prepare_process();

}  // namespace zeft

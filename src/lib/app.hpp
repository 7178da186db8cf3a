#pragma once

namespace zeft {

// The whole life of the program: log set-up, then the desktop shell.
// Returns the process's exit status.
int app_main(int argc, char** argv);

}  // namespace zeft

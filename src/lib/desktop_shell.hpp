#pragma once
// The desktop shell's part of the start-up (src/shell, the only code that
// includes GTK and WebKit): the single-instance check, the cache purge, the
// configuration, the window "main" and the event loop. Builds without the
// shell (the library's own tests) leave it undefined; app_main checks.
namespace zeft {

// Returns the process's exit status.
[[gnu::weak]] int run_desktop_shell(int argc, char** argv);

}  // namespace zeft

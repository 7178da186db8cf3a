#include "lib/app.hpp"

#include <cstdio>
#include <cstdlib>

#include <pthread.h>

#include "lib/desktop_shell.hpp"
#include "lib/directories.hpp"
#include "lib/log.hpp"
#include "lib/private_files.hpp"
#include "lib/process.hpp"

namespace zeft {

int app_main(int argc, char** argv) {
  // Before any thread or helper process exists: everything made from here on is the user's alone.
  use_private_file_mask();
  prepare_process();
  pthread_setname_np(pthread_self(), "main");

  auto dir = log::log_dir();
  if (!dir) {
    std::fprintf(stderr, "error while running ZEFT Software: %s\n", dir.error().c_str());
    return 101;
  }
  log::Options options;
  options.dir = *dir;
  if (auto r = log::init(options); !r) {
    std::fprintf(stderr, "error while running ZEFT Software: %s\n", r.error().c_str());
    return 101;
  }
  // What an older version (or another mask) left open to other accounts.
  close_program_folders();

  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) {
    std::fprintf(stderr,
                 "ZEFT Software needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set. "
                 "Start it from a desktop session (or under xvfb-run).\n");
    return 1;
  }

  if (run_desktop_shell == nullptr) {
    std::fprintf(stderr, "error while running ZEFT Software: this build has no desktop shell\n");
    return 101;
  }
  return run_desktop_shell(argc, argv);
}

}  // namespace zeft

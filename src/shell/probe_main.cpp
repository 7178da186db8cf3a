// zeft_shell_probe: the program with one more page script, read from the file
// named by ZEFT_PROBE_SCRIPT and run in the page after the bridge. The desktop
// tests use it to make calls the user interface never makes.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/app.hpp"
#include "shell/probe.hpp"

int main(int argc, char** argv) {
  if (const char* path = std::getenv("ZEFT_PROBE_SCRIPT")) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    zeft::shell::set_extra_user_script(text.str());
  }
  return zeft::app_main(argc, argv);
}

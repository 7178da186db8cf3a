// zeft_shell_probe: the program with one more page script, read from the file
// named by ZEFT_PROBE_SCRIPT and run in the page after the bridge. The desktop
// tests use it to make calls the user interface never makes. With
// ZEFT_PROBE_CALLS naming a file, every program command the page calls is
// appended to it as one JSON line {"name", "args"}: what the page handed the
// native side (a plot job, for instance), for the test to check afterwards.
#include <cstdlib>
#include <fstream>
#include <memory>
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
  if (const char* path = std::getenv("ZEFT_PROBE_CALLS")) {
    auto out = std::make_shared<std::ofstream>(path, std::ios::app);
    zeft::shell::set_call_recorder([out](const std::string& name, const zeft::Json& args) {
      *out << zeft::Json{{"name", name}, {"args", args}}.dump(-1, ' ', false, zeft::Json::error_handler_t::replace) << '\n';
      out->flush();
    });
  }
  return zeft::app_main(argc, argv);
}

#pragma once
// Test builds only: one more page script, injected after the bridge, and a
// recorder that sees every program command the page calls.
#include <functional>
#include <string>

#include "lib/json.hpp"

namespace zeft::shell {

void set_extra_user_script(std::string script);

// Called with the name and arguments of every program command the page
// invokes (shell commands, named "group|name", are left out), on the main
// thread, after the permission check and before the command runs.
using CallRecorder = std::function<void(const std::string& name, const Json& args)>;
void set_call_recorder(CallRecorder recorder);

}  // namespace zeft::shell

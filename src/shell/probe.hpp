#pragma once
// Test builds only: one more page script, injected after the bridge.
#include <string>

namespace zeft::shell {

void set_extra_user_script(std::string script);

}  // namespace zeft::shell

// zeft-csp: prints the content security policy this build serves its pages
// with (the plain policy, without the scripts' hashes), as one line. Browser
// tests serve test-only pages under exactly this text.
#include <cstdio>
#include <string>

#include "config/app_context.hpp"

int main() {
  const std::string text = zeft::config::content_security_policy().text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

#pragma once
// Process control's relaunch: replaces this process with a fresh start of the
// (possibly just updated) program. The process image is replaced rather than a
// second process started, so the single-instance guard of the old one cannot
// capture the new one; descriptors are closed on the way.
#include <filesystem>
#include <span>
#include <string>

namespace zeft::updater {

// Executes `program` with `args` (without the program name) and the current
// environment. Does not come back when it succeeds; answers why it failed.
std::string relaunch(const std::filesystem::path& program, std::span<const std::string> args);

}  // namespace zeft::updater

#pragma once
// What the program keeps on the computer is the user's alone: its data folder
// (installed drivers, calibration records, logs, the web view's storage with
// the signed-in session) and its cache.
//
// At start the process takes the file-creation mask 077, so that whatever it
// makes, and whatever the web view's helper processes make (they take the mask
// over when they start, and write the page's storage long after the start), is
// open to its owner only. Programs started for the user (the print tools, the
// browser, the updater's unpacking) get back the mask the program was started
// with. Folders that an older version left open are closed at start.
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace zeft {

// Takes the mask 077 and keeps the one the process was started with. Called
// once, first thing, while the process has no other thread.
void use_private_file_mask();

// Runs `start`, which starts a program, with the mask the process was started
// with in force; the private mask is back when it returns. Such starts run one
// at a time. Before use_private_file_mask it only runs `start`.
int with_user_file_mask(const std::function<int()>& start);

// Closes `folder` when it is this user's: it and every folder and file below
// it that is the user's lose every right of group and others (0755 becomes
// 0700, 0644 becomes 0600). `folder` itself may be a link to the user's folder
// elsewhere; links below it are not followed, and what belongs to another
// account is left as it is. A missing folder is no failure. Answers one text
// per failure.
std::vector<std::string> close_folder(const std::filesystem::path& folder);

// Makes `folder` with every missing parent, each new one 0700 whatever the mask.
std::error_code make_private_folders(const std::filesystem::path& folder);

}  // namespace zeft

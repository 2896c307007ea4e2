// What the command line asks for, and the folder that its path argument
// means.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace orvantis {

// The first line of the usage text, also under a refusal, with the archive's
// path written as `style` writes paths (FOLDER\orvantis.lfd on Windows).
std::string usage_line(PathStyle style);

struct Command {
  enum class Kind {
    RUN,      // no arguments: the run in the current folder
    RUN_AT,   // one argument, `path`: a folder, or the archive in its folder, to run in
    HELP,     // --help (and Windows' own /?)
    VERSION,  // --version
    REFUSED,  // anything else: told so on standard error, and nothing is touched
  };
  Kind kind = Kind::RUN;
  std::string path;
};

// Reads the arguments after the program's name, paths written in `style`.
// Whether a path names a folder or an archive is for the system to find.
// A Windows path cannot hold a quotation mark: one that ends the path stood
// for a backslash before the closing quotation mark, which Windows' rules
// read as a quotation mark in the argument (PowerShell completes a folder as
// '.\My Folder\', and passes ".\My Folder\"); it is read as that
// backslash. Blanks at the end of a Windows path are dropped, as Windows
// drops them.
Command read_command_line(const std::vector<std::string>& arguments, PathStyle style);

// The text for standard error when the command line `arguments` is refused;
// its usage line writes paths in `style`.
std::string refusal_text(const std::vector<std::string>& arguments, PathStyle style);

// The text for standard error when the run cannot happen where the path
// argument says, for `reason` (as enter_run_folder gives it).
std::string refusal_text(const std::string& reason, PathStyle style);

// The folder that holds the archive where `path`, written in `style`, ends
// in the archive's name (letter case aside): "" for the current folder, a
// root or a drive's current folder with the separator or colon that makes
// it one ("/", "X:\", "X:", "\\server\share\"). Nothing where the path's
// last part is another name, or no name at all.
std::optional<std::string> archive_folder(std::string_view path, PathStyle style);

// Makes the folder that `path` names the current folder: `path` itself
// where it is a folder, or the folder that holds it where it names a file
// called orvantis.lfd, letter case aside. Gives "" where it did; else why
// not, in the words of what the system said (the path not found, access
// denied, a path too long), and nothing has changed.
std::string enter_run_folder(Platform& system, const std::string& path);

}  // namespace orvantis

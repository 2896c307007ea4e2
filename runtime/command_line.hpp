// What the command line asks for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvantis {

// The first line of the usage text, also under a refusal.
inline constexpr std::string_view USAGE_LINE =
    "Usage: orvantis-extract [--help | --version | FOLDER | FOLDER/orvantis.lfd]\n";

struct Command {
  enum class Kind {
    RUN,      // no arguments: the run in the current folder
    RUN_AT,   // one argument, `path`: a folder, or the archive in its folder, to run in
    HELP,     // --help
    VERSION,  // --version
    REFUSED,  // anything else: told so on standard error, and nothing is touched
  };
  Kind kind = Kind::RUN;
  std::string path;
};

// Reads the arguments after the program's name. Whether a path names a
// folder or an archive is for the system to find.
Command read_command_line(const std::vector<std::string>& arguments);

// The text for standard error when the command line `arguments` is refused.
std::string refusal_text(const std::vector<std::string>& arguments);

}  // namespace orvantis

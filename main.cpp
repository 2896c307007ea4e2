// orvantis-extract: writes the music resources of ORVANTIS.LFD out as MIDI files.
// Without arguments it runs in the current folder; one argument names the
// folder to run in, or the archive in it. `--help` or `--version` answers
// and touches no file; anything else is refused, and touches no file either.
#include <string>
#include <string_view>

#include "command_line.hpp"
#include "extraction/archive_walk.hpp"
#include "extraction/run_files.hpp"
#include "platform/platform.hpp"
#include "runtime/run_control.hpp"

namespace {

// The usage text after its first line, usage_line(). Like every word the
// program writes that is not the report, it goes out through write_text, as
// the system's user reads text (UTF-16 in a Windows console).
std::string help_text() {
  return std::string("\n") +
         "Writes the music of the resource archive " + orvantis::ARCHIVE_NAME + " (in any letter case) in\n"
         "the current folder out as Standard MIDI Files named after the resources, in\n"
         "the same folder, and prints a progress report. Given a folder, or the path of\n"
         "the archive itself, it runs there instead, as if started in that folder.\n"
         "\n"
         "Exit status: 0 the run came to its closing banner; 1 the archive failed its\n"
         "signature or directory-length check; 2 a run-time error ended the run, or the\n"
         "command line was refused.\n"
         "\n"
         "The manual: " ORVANTIS_MANUAL "\n";
}

constexpr std::string_view VERSION = "orvantis-extract " ORVANTIS_VERSION "\n";

}  // namespace

int main(int argc, char* argv[]) {
  orvantis::Platform& system = orvantis::system_platform();
  const std::vector<std::string> arguments = system.arguments(argc, argv);
  const orvantis::Command command = orvantis::read_command_line(arguments, system.path_style());
  switch (command.kind) {
    case orvantis::Command::Kind::HELP:
      system.write_text(1, orvantis::usage_line(system.path_style()) + help_text());
      return 0;
    case orvantis::Command::Kind::VERSION: system.write_text(1, VERSION); return 0;
    case orvantis::Command::Kind::RUN_AT: {
      const std::string refused = orvantis::enter_run_folder(system, command.path);
      if (refused.empty()) break;
      return orvantis::end_refused_command(system, orvantis::refusal_text(refused, system.path_style()));
    }
    case orvantis::Command::Kind::REFUSED:
      return orvantis::end_refused_command(system, orvantis::refusal_text(arguments, system.path_style()));
    case orvantis::Command::Kind::RUN: break;
  }
  orvantis::begin_run(system);
  const std::int64_t block_size = system.search_block_size();
  orvantis::run_until_end(
      [block_size] { return orvantis::walk_archive(block_size > 0 ? block_size : orvantis::DEFAULT_SEARCH_BLOCK_SIZE); });
}

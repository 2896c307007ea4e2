// orvantis-extract: writes the music resources of ORVANTIS.LFD out as MIDI files.
// `--help` or `--version` as the only argument answers and touches no file;
// any other arguments are ignored.
#include <string_view>

#include "extraction/archive_walk.hpp"
#include "platform/platform.hpp"
#include "runtime/run_control.hpp"

namespace {

constexpr std::string_view USAGE =
    "Usage: orvantis-extract [--help | --version]\n"
    "\n"
    "Writes the music of the resource archive orvantis.lfd (in any letter case) in\n"
    "the current folder out as Standard MIDI Files named after the resources, in\n"
    "the same folder, and prints a progress report. Other arguments are ignored.\n"
    "\n"
    "Exit status: 0 the run came to its closing banner; 1 the archive failed its\n"
    "signature or directory-length check; 2 a run-time error ended the run.\n"
    "\n"
    "The manual: " ORVANTIS_MANUAL "\n";

constexpr std::string_view VERSION = "orvantis-extract " ORVANTIS_VERSION "\n";

}  // namespace

int main(int argc, char* argv[]) {
  orvantis::Platform& system = orvantis::system_platform();
  if (argc == 2 && (argv[1] == std::string_view("--help") || argv[1] == std::string_view("--version"))) {
    orvantis::write_all(system, 1, argv[1] == std::string_view("--help") ? USAGE : VERSION);
    return 0;
  }
  orvantis::begin_run(system);
  orvantis::walk_archive();
}

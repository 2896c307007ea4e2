// orvantis-extract: writes the music resources of ORVANTIS.LFD out as MIDI files.
// Takes no arguments; any that are given are ignored.
#include "extraction/archive_walk.hpp"
#include "services/platform.hpp"
#include "services/run_control.hpp"

int main() {
  orvantis::begin_run(orvantis::posix_platform());
  orvantis::walk_archive();
}

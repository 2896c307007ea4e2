// A few short tunes, composed here, as Standard MIDI Files.
#pragma once

#include <string>
#include <vector>

namespace orvantis::tools {

struct Tune {
  std::string name;  // resource name, at most 8 bytes
  std::string midi;  // the whole Standard MIDI File
};

// Format 0 and format 1 files of a few bars each.
std::vector<Tune> sample_tunes();

// The sample archive: the tunes as music resources, mixed with resources of
// other types, and one music resource with bytes in front of its "MThd".
std::string sample_archive();

}  // namespace orvantis::tools

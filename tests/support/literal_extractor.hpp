// The extraction run done the slow, literal way: every read a 4-byte window
// or a single byte at an explicit position, as the original program worked.
// The tests hold the real extractor's track files against its results.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace orvantis::testing {

// A track as the literal export leaves it: the bytes copied from inside the
// archive, then zeros up to `length`.
struct LiteralTrack {
  std::string stored;
  std::int64_t length = 0;

  std::string whole() const;
};

struct LiteralOutcome {
  std::map<std::string, LiteralTrack> tracks;  // by file name in capitals
  int exit_status = 0;
  int error = 0;  // the run-time error that ended the run, if any
};

LiteralOutcome extract_literally(const std::string& archive);

// The tracks with their zeros written out.
std::map<std::string, std::string> whole_tracks(const LiteralOutcome& outcome);

}  // namespace orvantis::testing

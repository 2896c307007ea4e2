// The extraction run done the slow, literal way: every read a 4-byte window
// or a single byte at an explicit position, as the original program worked.
// The tests hold the real extractor's track files against its results.
#pragma once

#include <map>
#include <string>

namespace orvantis::testing {

struct LiteralOutcome {
  std::map<std::string, std::string> tracks;  // by file name in capitals
  int exit_status = 0;
  int error = 0;  // the run-time error that ended the run, if any
};

LiteralOutcome extract_literally(const std::string& archive);

}  // namespace orvantis::testing

// Fuzz target: runs the extraction on an archive made of the input bytes, in
// memory, and checks what must hold for every archive, however hostile.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extraction/track_export.hpp"
#include "runtime/file_layer.hpp"
#include "support/literal_extractor.hpp"
#include "support/memory_platform.hpp"

namespace {

using orvantis::testing::CallBudgetExceeded;
using orvantis::testing::extract_literally;
using orvantis::testing::LiteralOutcome;
using orvantis::testing::MemoryFile;
using orvantis::testing::MemoryPlatform;

// A run of 32 visits makes a few hundred calls; far more means it hangs.
constexpr std::int64_t CALL_BUDGET = 20000;

[[noreturn]] void finding(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz finding: %s %s\n", what, detail.c_str());
  std::abort();
}

bool name_stays_in_the_folder(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string archive(reinterpret_cast<const char*>(data), size);
  MemoryPlatform system;
  system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(size)};
  system.call_budget = CALL_BUDGET;
  // Two inputs in three are searched in tiny blocks, so that matches meet
  // the blocks' edges; the tracks must not depend on it.
  const std::size_t block_choice = size % 3;
  const std::int64_t block_size =
      block_choice == 0 ? orvantis::DEFAULT_SEARCH_BLOCK_SIZE : static_cast<std::int64_t>(4 + size % 13);

  int status = -1;
  try {
    status = orvantis::testing::run_extraction(system, block_size);
  } catch (const CallBudgetExceeded&) {
    finding("the run did not end within the call budget");
  }
  if (status < 0 || status > 2) finding("unknown exit status", std::to_string(status));
  if (system.open_handles() != 0) finding("a descriptor was left open");
  if (system.files.at("ORVANTIS.LFD").bytes != archive) finding("the archive changed");
  for (const std::string& name : system.created) {
    if (!name_stays_in_the_folder(name)) finding("a file was created under a name like", name);
  }

  LiteralOutcome expected = extract_literally(archive);
  if (status != expected.exit_status) finding("exit status differs from the literal run", std::to_string(status));
  if (system.files.size() != expected.tracks.size() + 1) finding("the set of track files differs");
  for (const auto& [name, track] : expected.tracks) {
    auto found = system.files.find(name);
    if (found == system.files.end()) finding("a track is missing", name);
    if (found->second.bytes != track.stored || found->second.size != track.length) finding("a track differs", name);
  }
  return 0;
}

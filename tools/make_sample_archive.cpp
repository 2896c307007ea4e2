// make-sample-archive FOLDER: writes the sample archive ORVANTIS.LFD into
// FOLDER, and each sample tune into FOLDER/tunes under the name that the
// extractor gives its track file. --help tells so; other options are refused.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "tools/sample_tunes.hpp"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The tune's file name as the extractor gives it.
std::string upper(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace

constexpr char USAGE[] = "usage: make-sample-archive FOLDER\n";

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << USAGE << "Writes the sample archive ORVANTIS.LFD into FOLDER, and its tunes into FOLDER/tunes.\n";
    return 0;
  }
  // An option is no folder: "--help" mistyped must not become one.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::cerr << USAGE;
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder / "tunes");
  bool written = write_file(folder / "ORVANTIS.LFD", orvantis::tools::sample_archive());
  for (const orvantis::tools::Tune& tune : orvantis::tools::sample_tunes()) {
    written = write_file(folder / "tunes" / (upper(tune.name) + ".MID"), tune.midi) && written;
  }
  if (!written) {
    std::cerr << "make-sample-archive: could not write into " << folder << "\n";
    return 1;
  }
  return 0;
}

// Temporary folders and their files.
#include "support/temp_folder.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace orvantis::testing {

// Gives a test a private folder under the system's temporary one, with helpers that work relative
// to its path, and a guard that switches the current folder and back. The helpers throw on
// failure, while both destructors ignore errors. Declare a CurrentFolder after the TempFolder it
// enters, so that it is destroyed first and the process has left the folder before its removal.
// The current folder belongs to the whole process, so every thread sees the switch.
TempFolder::TempFolder() {
  // A new folder under a name nobody else has taken: create_directory makes
  // it only where nothing stood.
  std::random_device seed;
  std::mt19937_64 names(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("orvantis-test-" + std::to_string(names() % 1000000000000));
    // False means that a folder of this name already stood there, so another number is tried.
    // Other failures throw.
    if (std::filesystem::create_directory(candidate)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no new temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Entries made read-only by a test must not stop the clean-up.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  // The error code keeps the destructor from throwing; what cannot be removed stays behind.
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
  // Binary mode keeps line ends exactly as given, which byte-for-byte comparisons need.
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings a late write error to light; the stream's destructor would swallow it.
  if (!out.flush()) throw std::runtime_error("cannot write " + name);
}

namespace {

std::string bytes_of(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::string TempFolder::read(const std::string& name) const { return bytes_of(path_ / name, name); }

// Each file is read by the path the listing gives, which holds its name as
// the system does (on Windows in UTF-16, whatever characters it has).
std::map<std::string, std::string> TempFolder::files() const {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    if (entry.is_regular_file()) {
      const std::string name = entry.path().filename().string();
      found[name] = bytes_of(entry.path(), name);
    }
  }
  return found;
}

void TempFolder::clear() const {
  for (const auto& entry : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(entry);
}

bool TempFolder::ignores_letter_case() const {
  const std::filesystem::path probe = path_ / "letter-case-probe";
  write("letter-case-probe", "");
  // The probe was written in small letters, so the capitals exist only where case is ignored,
  // provided the test has no such file itself.
  bool ignored = std::filesystem::exists(path_ / "LETTER-CASE-PROBE");
  std::filesystem::remove(probe);
  return ignored;
}

// The old folder is noted before the switch. If the switch throws, the current folder is unchanged
// and no destructor runs.
CurrentFolder::CurrentFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace orvantis::testing

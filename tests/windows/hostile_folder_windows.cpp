// The hostile-folder rows of Windows, in place of the FIFOs and sockets that
// it cannot have in a folder: read-only entries and a folder under the names.
#include <filesystem>

#include "support/hostile_folder.hpp"

namespace orvantis::testing {

namespace {

namespace fs = std::filesystem;

void make_read_only(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

}  // namespace

std::vector<HostileFolder> system_hostile_folders(const HostileArchive& archive) {
  const std::string& bytes = archive.bytes;
  return {
      {"a read-only file under a track's name",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", bytes);
         folder.write("INTRO.MID", "kept");
         make_read_only(folder / "INTRO.MID");
       },
       archive.refused_track, 2, {{"ORVANTIS.LFD", bytes}, {"INTRO.MID", "kept"}, {"ONE.MID", "MThd1"}}, {}},
      {"a folder under a track's name",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", bytes);
         fs::create_directory(folder / "INTRO.MID");
       },
       archive.refused_track, 2, {{"ORVANTIS.LFD", bytes}, {"ONE.MID", "MThd1"}}, {}},
      {"a read-only archive",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("orvantis.lfd", bytes);
         make_read_only(folder / "orvantis.lfd");
       },
       archive.completed, 0, {{"orvantis.lfd", bytes}, {"INTRO.MID", "MThd2"}, {"ONE.MID", "MThd1"}}, {}},
  };
}

}  // namespace orvantis::testing

// The hostile-folder rows that only POSIX systems have: FIFOs, sockets and
// devices under the archive's or a track's name, a folder or a dangling link
// as the archive beside another spelling, and a closed standard output where
// /dev/null cannot be opened in its place.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "posix/support/mount_namespace.hpp"
#include "support/hostile_folder.hpp"

namespace orvantis::testing {

namespace {

namespace fs = std::filesystem;

void make_fifo(const fs::path& path, mode_t mode) {
  if (::mkfifo(path.c_str(), mode) != 0) throw std::runtime_error("mkfifo");
}

void make_socket(const fs::path& path) {
  int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("bind");
  }
  ::close(handle);  // the entry stays, with nobody listening
}

}  // namespace

std::vector<HostileFolder> system_hostile_folders(const HostileArchive& archive) {
  const std::string& bytes = archive.bytes;
  // Standard output closed, in a private mount namespace whose /dev is an
  // empty tmpfs, so that /dev/null cannot be opened in its place.
  RunOptions without_dev_null;
  without_dev_null.output_closed = true;
  run_in_mount_namespace(without_dev_null, "mount -t tmpfs none /dev && exec \"$0\"");
  auto no_device = [] { return std::string(::geteuid() == 0 ? "" : "only root makes a character device"); };
  return {
      {"a folder that grants no write as the archive",
       [](const TempFolder& folder, const TempFolder&) {
         fs::create_directory(folder / "ORVANTIS.LFD");
         fs::permissions(folder / "ORVANTIS.LFD", fs::perms::owner_read | fs::perms::owner_exec);
       },
       archive.refused_archive, 2, {}, {}},
      {"orvantis.lfd a dangling link beside a plain ORVANTIS.LFD",
       [bytes](const TempFolder& folder, const TempFolder& elsewhere) {
         folder.write("ORVANTIS.LFD", bytes);
         fs::create_symlink(elsewhere / "MADE", folder / "orvantis.lfd");
       },
       archive.refused_archive, 2, {{"ORVANTIS.LFD", bytes}}, {}},
      {"a read-only character device under a track's name",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", bytes);
         if (::mknod((folder / "INTRO.MID").c_str(), S_IFCHR | 0444, ::makedev(1, 3)) != 0) {
           throw std::runtime_error("mknod");
         }
       },
       archive.refused_track, 2, {{"ORVANTIS.LFD", bytes}, {"ONE.MID", "MThd1"}}, {}, false, {}, no_device},
      {"a FIFO under a track's name",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", bytes);
         make_fifo(folder / "INTRO.MID", 0644);
       },
       archive.refused_track, 2, {{"ORVANTIS.LFD", bytes}, {"ONE.MID", "MThd1"}}, {}},
      {"a read-only FIFO as the archive",
       [](const TempFolder& folder, const TempFolder&) { make_fifo(folder / "ORVANTIS.LFD", 0444); },
       archive.refused_archive, 2, {}, {}},
      {"a FIFO as the archive",
       [](const TempFolder& folder, const TempFolder&) { make_fifo(folder / "orvantis.lfd", 0644); },
       archive.refused_archive, 2, {}, {}},
      {"a socket under a track's name",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", bytes);
         make_socket(folder / "INTRO.MID");
       },
       archive.refused_track, 2, {{"ORVANTIS.LFD", bytes}, {"ONE.MID", "MThd1"}}, {}},
      {"standard output closed where /dev/null cannot be opened",
       [bytes](const TempFolder& folder, const TempFolder&) { folder.write("ORVANTIS.LFD", bytes); }, "", 0,
       {{"ORVANTIS.LFD", bytes}, {"ONE.MID", "MThd1"}, {"INTRO.MID", "MThd2"}}, {}, false, without_dev_null,
       [] {
         return std::string(PROGRAM_UNDER_NODE ? NODE_NEEDS_DEV_NULL : mount_namespaces_work() ? "" : NO_MOUNT_NAMESPACE);
       }},
  };
}

}  // namespace orvantis::testing

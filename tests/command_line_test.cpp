// The command line: what the arguments ask for, and the folder that a path
// argument means, for both ways of writing paths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "support/memory_platform.hpp"

namespace orvantis::testing {
namespace {

TEST(ArchiveFolder, ThePathsOfBothStyles) {
  struct Case {
    PathStyle style;
    const char* path;
    std::optional<std::string> folder;
  };
  const std::optional<std::string> none;
  for (const Case& c : {
           Case{PathStyle::POSIX, "orvantis.lfd", ""},
           Case{PathStyle::POSIX, "Orvantis.LFD", ""},
           Case{PathStyle::POSIX, "music/orvantis.lfd", "music"},
           Case{PathStyle::POSIX, "/home/me/music/ORVANTIS.LFD", "/home/me/music"},
           Case{PathStyle::POSIX, "/orvantis.lfd", "/"},
           Case{PathStyle::POSIX, "music/", none},
           Case{PathStyle::POSIX, "orvantis.lfd/", none},
           Case{PathStyle::POSIX, "music/other.lfd", none},
           Case{PathStyle::POSIX, "orvantis.lfd.bak", none},
           // A backslash and a colon are bytes of a name here.
           Case{PathStyle::POSIX, "music\\orvantis.lfd", none},
           Case{PathStyle::POSIX, "X:ORVANTIS.LFD", none},
           Case{PathStyle::WINDOWS, "ORVANTIS.LFD", ""},
           Case{PathStyle::WINDOWS, "music\\orvantis.lfd", "music"},
           Case{PathStyle::WINDOWS, "music/orvantis.lfd", "music"},
           Case{PathStyle::WINDOWS, ".\\My Music\\Orvantis.lfd", ".\\My Music"},
           Case{PathStyle::WINDOWS, "music\\", none},
           Case{PathStyle::WINDOWS, "\\ORVANTIS.LFD", "\\"},
           Case{PathStyle::WINDOWS, "/orvantis.lfd", "/"},
           Case{PathStyle::WINDOWS, "X:\\ORVANTIS.LFD", "X:\\"},
           Case{PathStyle::WINDOWS, "X:/ORVANTIS.LFD", "X:/"},
           Case{PathStyle::WINDOWS, "X:ORVANTIS.LFD", "X:"},
           Case{PathStyle::WINDOWS, "X:\\music\\orvantis.lfd", "X:\\music"},
           Case{PathStyle::WINDOWS, "X:\\", none},
           Case{PathStyle::WINDOWS, "X:", none},
           Case{PathStyle::WINDOWS, "\\\\server\\share\\orvantis.lfd", "\\\\server\\share\\"},
           Case{PathStyle::WINDOWS, "\\\\server\\share\\music\\orvantis.lfd", "\\\\server\\share\\music"},
           Case{PathStyle::WINDOWS, "\\\\?\\X:\\orvantis.lfd", "\\\\?\\X:\\"},
           Case{PathStyle::WINDOWS, "X:\\music\\other.lfd", none},
       }) {
    SCOPED_TRACE(std::string(c.style == PathStyle::POSIX ? "POSIX " : "Windows ") + c.path);
    EXPECT_EQ(archive_folder(c.path, c.style), c.folder);
  }
}

TEST(CommandLine, WindowsOwnHelpOptionOnlyWhereItsPathsAreWritten) {
  EXPECT_EQ(read_command_line({"/?"}, PathStyle::WINDOWS).kind, Command::Kind::HELP);
  const Command posix = read_command_line({"/?"}, PathStyle::POSIX);
  EXPECT_EQ(posix.kind, Command::Kind::RUN_AT);
  EXPECT_EQ(posix.path, "/?");
}

// A folder is entered itself; a file named orvantis.lfd gives its folder,
// the current one where the path names no folder; nothing else is entered.
TEST(EnterRunFolder, AFolderOrTheArchiveInIt) {
  struct Case {
    const char* what;
    PathStyle style;
    std::string path;
    PathKind kind;
    bool entered;
    std::vector<std::string> folders;
  };
  for (const Case& c : {
           Case{"a folder", PathStyle::POSIX, "music", PathKind::FOLDER, true, {"music"}},
           Case{"the archive in a folder", PathStyle::POSIX, "music/ORVANTIS.LFD", PathKind::OTHER, true, {"music"}},
           Case{"the archive at the root", PathStyle::POSIX, "/orvantis.lfd", PathKind::OTHER, true, {"/"}},
           Case{"the archive at a drive's root", PathStyle::WINDOWS, "X:\\orvantis.lfd", PathKind::OTHER, true,
                {"X:\\"}},
           Case{"the current folder's archive", PathStyle::WINDOWS, "Orvantis.Lfd", PathKind::OTHER, true, {}},
           Case{"a missing archive", PathStyle::POSIX, "music/orvantis.lfd", PathKind::MISSING, false, {}},
           Case{"another file", PathStyle::POSIX, "music/notes.txt", PathKind::OTHER, false, {}},
       }) {
    SCOPED_TRACE(c.what);
    MemoryPlatform system;
    system.style_of_paths = c.style;
    system.path_kinds = {{c.path, c.kind}, {"music", PathKind::FOLDER}, {"/", PathKind::FOLDER},
                         {"X:\\", PathKind::FOLDER}};
    EXPECT_EQ(enter_run_folder(system, c.path), c.entered);
    EXPECT_EQ(system.entered_folders, c.folders);
  }
}

// A folder on the path that cannot be entered leaves the run where it was.
TEST(EnterRunFolder, AFolderThatCannotBeEnteredIsRefused) {
  MemoryPlatform system;
  system.path_kinds = {{"locked/orvantis.lfd", PathKind::OTHER}, {"locked", PathKind::OTHER}};
  EXPECT_FALSE(enter_run_folder(system, "locked/orvantis.lfd"));
  EXPECT_TRUE(system.entered_folders.empty());
}

}  // namespace
}  // namespace orvantis::testing

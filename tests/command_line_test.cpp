// The command line: what the arguments ask for, and the folder that a path
// argument means, for both ways of writing paths.
#include <gtest/gtest.h>

#include <cerrno>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_line.hpp"
#include "platform/windows/windows_error_codes.hpp"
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
           // No share's name between the server's and the folder's, no
           // server's name, or no share after the server: no share's root.
           Case{PathStyle::WINDOWS, "\\\\server\\\\music\\orvantis.lfd", "\\\\server\\\\music"},
           Case{PathStyle::WINDOWS, "\\\\\\a\\b\\orvantis.lfd", "\\\\\\a\\b"},
           Case{PathStyle::WINDOWS, "\\\\\\a\\orvantis.lfd", "\\\\\\a"},
           Case{PathStyle::WINDOWS, "\\\\server\\orvantis.lfd", "\\\\server"},
           Case{PathStyle::WINDOWS, "\\\\server\\\\orvantis.lfd", "\\\\server\\"},
           // Only a path that begins with two separators names a share.
           Case{PathStyle::WINDOWS, "a\\b\\c\\orvantis.lfd", "a\\b\\c"},
           Case{PathStyle::WINDOWS, "\\ab\\c\\orvantis.lfd", "\\ab\\c"},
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

// A backslash before the closing quotation mark is read by Windows' rules as
// a quotation mark in the argument: on Windows it is the backslash again,
// and blanks at the end go, as Windows drops them.
TEST(CommandLine, TheBackslashThatAClosingQuoteTookOnWindows) {
  struct Case {
    PathStyle style;
    const char* given;
    const char* path;
  };
  for (const Case& c : {
           Case{PathStyle::WINDOWS, ".\\My Folder\"", ".\\My Folder\\"},
           Case{PathStyle::WINDOWS, "M:\"", "M:\\"},
           Case{PathStyle::WINDOWS, "M:\"  ", "M:\\"},
           Case{PathStyle::WINDOWS, "music  ", "music"},
           Case{PathStyle::WINDOWS, "X:\\ORVANTIS.LFD", "X:\\ORVANTIS.LFD"},
           Case{PathStyle::POSIX, "music\"", "music\""},
           Case{PathStyle::POSIX, "music  ", "music  "},
       }) {
    SCOPED_TRACE(c.given);
    const Command command = read_command_line({c.given}, c.style);
    EXPECT_EQ(command.kind, Command::Kind::RUN_AT);
    EXPECT_EQ(command.path, c.path);
  }
}

// A folder is entered itself; a file named orvantis.lfd gives its folder,
// the current one where the path names no folder. Anything else is refused
// in the words of what the system said, and nothing is entered: a path
// through something that is not a folder (POSIX's ENOTDIR, Windows' invalid
// folder name) or through a missing folder (Windows' path not found) was
// not found, as a missing file was.
TEST(EnterRunFolder, AFolderOrTheArchiveInIt) {
  struct Case {
    const char* what;
    PathStyle style;
    std::string path;
    std::optional<PathKind> kind;  // nothing: the system finds nothing there
    std::string refused;
    std::vector<std::string> folders;
    SysResult looked{};  // what the system says of the path where it refuses it
  };
  const SysResult not_a_folder{.error = ENOTDIR};
  const SysResult path_not_found{.error = windows_error::PATH_NOT_FOUND, .domain = ErrorDomain::WINDOWS};
  const SysResult invalid_folder_name{.error = windows_error::DIRECTORY, .domain = ErrorDomain::WINDOWS};
  for (const Case& c : {
           Case{"the archive through a file", PathStyle::POSIX, "notes.txt/orvantis.lfd", std::nullopt,
                "\"notes.txt/orvantis.lfd\" was not found", {}, not_a_folder},
           Case{"a folder through a file", PathStyle::POSIX, "notes.txt/music", std::nullopt,
                "\"notes.txt/music\" was not found", {}, not_a_folder},
           Case{"the archive through a missing folder", PathStyle::WINDOWS, "C:\\gone\\orvantis.lfd", std::nullopt,
                "\"C:\\gone\\orvantis.lfd\" was not found", {}, path_not_found},
           Case{"a folder through a missing folder", PathStyle::WINDOWS, "C:\\gone\\music", std::nullopt,
                "\"C:\\gone\\music\" was not found", {}, path_not_found},
           Case{"a folder through a file on Windows", PathStyle::WINDOWS, "notes.txt\\music", std::nullopt,
                "\"notes.txt\\music\" was not found", {}, invalid_folder_name},
           Case{"a folder gone before it is entered", PathStyle::WINDOWS, "X:\\gone", PathKind::FOLDER,
                "the folder \"X:\\gone\" was not found", {}},
           Case{"a folder made a file before it is entered", PathStyle::POSIX, "swapped", PathKind::FOLDER,
                "the folder \"swapped\" was not found", {}},
           Case{"a folder", PathStyle::POSIX, "music", PathKind::FOLDER, "", {"music"}},
           Case{"the archive in a folder", PathStyle::POSIX, "music/ORVANTIS.LFD", PathKind::OTHER, "", {"music"}},
           Case{"the archive at the root", PathStyle::POSIX, "/orvantis.lfd", PathKind::OTHER, "", {"/"}},
           Case{"the archive at a drive's root", PathStyle::WINDOWS, "X:\\orvantis.lfd", PathKind::OTHER, "",
                {"X:\\"}},
           Case{"the current folder's archive", PathStyle::WINDOWS, "Orvantis.Lfd", PathKind::OTHER, "", {}},
           Case{"a missing archive", PathStyle::POSIX, "music/orvantis.lfd", std::nullopt,
                "\"music/orvantis.lfd\" was not found", {}},
           Case{"another file", PathStyle::POSIX, "music/notes.txt", PathKind::OTHER,
                "\"music/notes.txt\" is neither a folder nor a file named orvantis.lfd", {}},
           Case{"a folder that may not be entered", PathStyle::POSIX, "locked", PathKind::FOLDER,
                "the folder \"locked\" cannot be entered: access is denied", {}},
           Case{"the archive in a folder that may not be entered", PathStyle::POSIX, "locked/orvantis.lfd",
                PathKind::OTHER, "the folder \"locked\" cannot be entered: access is denied", {}},
           Case{"a folder too deep", PathStyle::POSIX, "deep", PathKind::FOLDER,
                "the folder \"deep\" is longer than the system takes (on Windows, turn on long paths or use a "
                "shorter folder)",
                {}},
       }) {
    SCOPED_TRACE(c.what);
    MemoryPlatform system;
    system.style_of_paths = c.style;
    system.path_kinds = {{"music", PathKind::FOLDER}, {"/", PathKind::FOLDER}, {"X:\\", PathKind::FOLDER},
                         {"locked", PathKind::FOLDER}, {"deep", PathKind::FOLDER}};
    if (c.kind) system.path_kinds[c.path] = *c.kind;
    if (c.looked.failed()) system.refused_paths[c.path] = c.looked;
    system.refused_folders = {{"locked", SysResult{.error = EACCES}},
                              {"deep", SysResult{.error = ENAMETOOLONG}},
                              {"X:\\gone", path_not_found},
                              {"swapped", not_a_folder}};
    EXPECT_EQ(enter_run_folder(system, c.path), c.refused);
    EXPECT_EQ(system.entered_folders, c.folders);
  }
}

TEST(EnterRunFolder, RefusalsSayWhatTheSystemSaid) {
  MemoryPlatform system;
  system.path_kinds = {{"far", PathKind::FOLDER}};
  system.refused_folders = {{"far", SysResult{.error = EIO}}};
  EXPECT_EQ(enter_run_folder(system, "far"),
            "the folder \"far\" cannot be entered (the system refused it, error " + std::to_string(EIO) + ")");
  EXPECT_EQ(refusal_text("\"far\" was not found", PathStyle::POSIX),
            "orvantis-extract: \"far\" was not found; nothing was done.\n" + usage_line(PathStyle::POSIX));
}

// A path whose kind the system cannot tell is refused in the words of the
// system's answer, in either numbering, and nothing is entered.
TEST(EnterRunFolder, PathWhoseKindCannotBeTold) {
  struct Case {
    std::string path;
    SysResult refused;
    std::string words;
  };
  for (const Case& c : {
           Case{"hidden/orvantis.lfd", SysResult{.error = EACCES},
                "\"hidden/orvantis.lfd\" cannot be reached: access is denied"},
           Case{"A:\\orvantis.lfd", SysResult{.error = windows_error::NOT_READY, .domain = ErrorDomain::WINDOWS},
                "\"A:\\orvantis.lfd\" cannot be reached: the drive or the share is not ready"},
           Case{"worn", SysResult{.error = EIO},
                "\"worn\" cannot be reached (the system refused it, error " + std::to_string(EIO) + ")"},
           Case{"long", SysResult{.error = ENAMETOOLONG},
                "\"long\" is longer than the system takes (on Windows, turn on long paths or use a shorter folder)"},
       }) {
    SCOPED_TRACE(c.path);
    MemoryPlatform system;
    system.path_kinds = {{c.path, PathKind::FOLDER}};
    system.refused_paths = {{c.path, c.refused}};
    EXPECT_EQ(enter_run_folder(system, c.path), c.words);
    EXPECT_EQ(system.entered_folders, std::vector<std::string>{});
  }
}

// The usage line writes the archive's path as the system writes paths, under
// --help and under every refusal alike.
TEST(CommandLine, UsageLineShowsTheSystemsSeparator) {
  const std::string posix = "Usage: orvantis-extract [--help | --version | FOLDER | FOLDER/orvantis.lfd]\n";
  const std::string windows = "Usage: orvantis-extract [--help | --version | FOLDER | FOLDER\\orvantis.lfd]\n";
  EXPECT_EQ(usage_line(PathStyle::POSIX), posix);
  EXPECT_EQ(usage_line(PathStyle::WINDOWS), windows);
  for (auto [style, usage] : {std::pair{PathStyle::POSIX, posix}, std::pair{PathStyle::WINDOWS, windows}}) {
    EXPECT_TRUE(refusal_text(std::vector<std::string>{"a", "b"}, style).ends_with("nothing was done.\n" + usage));
    EXPECT_TRUE(refusal_text("\"far\" was not found", style).ends_with("nothing was done.\n" + usage));
  }
}

}  // namespace
}  // namespace orvantis::testing

// The rules of the Windows platform that Wine cannot show, tried on every
// system apart from the calls that gather their facts: whether a person sees
// a console, and where a run settles its current folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/windows/console_presence.hpp"
#include "platform/windows/windows_file_identity.hpp"
#include "platform/windows/windows_folder_path.hpp"

namespace orvantis {
namespace {

// A file's identity from its 128-bit id, else its 64-bit index; ids of 0
// (a file system without them, a WebDAV drive) are no identity, and match
// nothing, not even themselves.
TEST(WindowsFileIdentity, ZeroIdsMeanNoIdentity) {
  WideFileId wide{.volume = 0x1234, .id = {}};
  wide.id[0] = 0x01;
  wide.id[8] = 0x02;
  WideFileId zero{.volume = 0x1234, .id = {}};
  struct Case {
    const char* what;
    std::optional<WideFileId> wide;
    std::uint64_t serial, index;
    FileIdentity identity;
  };
  for (const Case& c : {
           Case{"a 128-bit id", wide, 9, 77, FileIdentity{0x1234, 0x01, 0x02}},
           Case{"a 128-bit id of 0: the file index", zero, 9, 77, FileIdentity{9, 77, 0}},
           Case{"no 128-bit id: the file index", std::nullopt, 9, 77, FileIdentity{9, 77, 0}},
           Case{"every id 0", zero, 0, 0, FileIdentity{.known = false}},
           Case{"no 128-bit id, an index of 0", std::nullopt, 9, 0, FileIdentity{.known = false}},
       }) {
    SCOPED_TRACE(c.what);
    const FileIdentity identity = windows_file_identity(c.wide, c.serial, c.index);
    EXPECT_EQ(identity.known, c.identity.known);
    if (c.identity.known) {
      EXPECT_TRUE(identity.is_same_file(c.identity));
      EXPECT_EQ(identity.inode_high, c.identity.inode_high);
    } else {
      EXPECT_FALSE(identity.is_same_file(identity));
      EXPECT_FALSE(identity.is_other_file(FileIdentity{9, 77, 0}));
    }
  }
}

// Whether a person sees a Windows console, from what Windows says of it.
TEST(ConsolePresence, OnlyAShownWindowOnAVisibleStationOrATerminalsPseudoConsole) {
  struct Case {
    const char* what;
    ConsoleFacts facts;
    bool seen;
  };
  for (const Case& c : {
           Case{"a console window on the desktop", {true, true, true, true, false}, true},
           Case{"the same window hidden by a front-end", {true, true, true, false, false}, false},
           Case{"a service's or an unattended task's window station", {true, false, true, true, false}, false},
           Case{"no window at all", {true, true, false, false, false}, false},
           Case{"a handle that is no window (1809, CREATE_NO_WINDOW)", {true, true, true, false, false}, false},
           Case{"Windows Terminal's pseudo console", {true, true, true, false, true}, true},
           Case{"an ssh session's pseudo console, no visible station", {true, false, true, false, true}, true},
           Case{"no console: a file or a pipe", {false, true, true, true, true}, false},
       }) {
    EXPECT_EQ(person_sees(c.facts), c.seen) << c.what;
  }
}

// The folder's final path as the current folder takes it, or the folder
// left as given where the settled path would leave no room for a run's
// names within MAX_PATH (a SUBST or mapped drive that shortens a deep one).
TEST(SettledFolderPath, PrefixesDroppedAndOnlyWhereItFits) {
  // "C:\" and 243 characters, with "\" and a name of 12, take 259 of
  // MAX_PATH's 260 characters (the last is the terminating NUL).
  const std::u16string fits = u"C:\\" + std::u16string(243, u'd');
  const std::u16string too_long = fits + u"d";
  struct Case {
    std::u16string final_path;
    std::optional<std::u16string> settled;
  };
  for (const Case& c : {
           Case{u"\\\\?\\C:\\Games\\Orvantis", u"C:\\Games\\Orvantis"},
           Case{u"\\\\?\\UNC\\server\\share\\music", u"\\\\server\\share\\music"},
           Case{u"C:\\Plain", u"C:\\Plain"},
           Case{u"\\\\?\\" + fits, fits},
           Case{u"\\\\?\\" + too_long, std::nullopt},
       }) {
    EXPECT_EQ(settled_folder_path(c.final_path), c.settled) << c.final_path.size();
  }
}

// Without long paths, a folder too deep for the run's names (248 to 258
// characters can be entered, but a name of 12 no longer fits after them) is
// entered by its short path where the volume has one that fits; where none
// does, it is not entered at all.
TEST(FolderPathToEnter, TheFullPathWhereTheNamesFitElseTheShortOne) {
  const std::u16string fits = u"C:\\" + std::u16string(243, u'd');
  const std::u16string deep = fits + u"\\music";  // 249 characters
  const std::u16string short_form = u"\\\\?\\C:\\DDDDDD~1\\MUSIC";
  struct Case {
    const char* what;
    std::u16string full;
    std::optional<std::u16string> short_path;
    std::optional<std::u16string> entered;
  };
  for (const Case& c : {
           Case{"a folder where the names fit", fits, short_form, fits},
           Case{"a deep folder with a short path", deep, short_form, u"C:\\DDDDDD~1\\MUSIC"},
           Case{"a deep folder on a volume without short names", deep, std::nullopt, std::nullopt},
           Case{"a deep folder whose short path is too long too", deep, u"\\\\?\\" + deep, std::nullopt},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(folder_path_to_enter(c.full, c.short_path), c.entered);
  }
}

}  // namespace
}  // namespace orvantis

// The rules of the Windows platform that Wine cannot show, tried on every
// system apart from the calls that gather their facts: whether a person sees
// a console, and where a run settles its current folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/windows/console_presence.hpp"
#include "platform/windows/windows_folder_path.hpp"

namespace orvantis {
namespace {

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

}  // namespace
}  // namespace orvantis

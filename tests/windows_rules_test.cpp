// The rules of the Windows platform that Wine cannot show, tried on every
// system apart from the calls that gather their facts: whether a person sees
// a console, how the program's words reach a console or a file, which ids
// tell files apart, where a run settles its current folder, and what a
// refused open means.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/console_presence.hpp"
#include "platform/windows/console_text.hpp"
#include "platform/windows/windows_file_identity.hpp"
#include "platform/windows/windows_filled_text.hpp"
#include "platform/system_error.hpp"
#include "platform/windows/windows_error_codes.hpp"
#include "platform/windows/windows_folder_path.hpp"
#include "platform/windows/windows_halves.hpp"
#include "platform/windows/windows_open_failure.hpp"

namespace orvantis {
namespace {

// A file's identity from its 128-bit id, else its 64-bit index; ids of 0
// (a file system without them, a WebDAV drive) and of all ones (a share that
// cannot establish a unique id for a file) are no identity, and match
// nothing, not even themselves.
TEST(WindowsFileIdentity, ZeroAndAllOnesIdsMeanNoIdentity) {
  constexpr std::uint64_t ALL_ONES = ~std::uint64_t{0};
  WideFileId wide{.volume = 0x1234, .id = {}};
  wide.id[0] = 0x01;
  wide.id[8] = 0x02;
  WideFileId zero{.volume = 0x1234, .id = {}};
  WideFileId ones{.volume = 0x1234, .id = {}};
  ones.id.fill(0xFF);
  // Only the whole id of ones is none: each half alone is part of a real id.
  WideFileId low_ones = zero;
  std::fill(low_ones.id.begin(), low_ones.id.begin() + 8, std::uint8_t{0xFF});
  WideFileId high_ones = ones;
  high_ones.id[0] = 0xFE;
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
           Case{"a 128-bit id of all ones: the file index", ones, 9, 77, FileIdentity{9, 77, 0}},
           Case{"no 128-bit id, an index of all ones", std::nullopt, 9, ALL_ONES, FileIdentity{.known = false}},
           Case{"every id all ones", ones, 9, ALL_ONES, FileIdentity{.known = false}},
           Case{"a 128-bit id of all ones, an index of 0", ones, 9, 0, FileIdentity{.known = false}},
           Case{"a 128-bit id of 0, an index of all ones", zero, 9, ALL_ONES, FileIdentity{.known = false}},
           Case{"a 128-bit id whose low half is all ones", low_ones, 9, 77, FileIdentity{0x1234, ALL_ONES, 0}},
           Case{"a 128-bit id all ones but one bit", high_ones, 9, 77,
                FileIdentity{0x1234, ALL_ONES - 1, ALL_ONES}},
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

// Words reach a console as UTF-16, a file or a pipe as UTF-8 bytes; a
// console that refuses UTF-16 outright is sent the bytes.
TEST(ConsoleText, RouteByWhetherTheHandleIsAConsole) {
  EXPECT_EQ(text_route(true, false), TextRoute::CONSOLE_UNITS);
  EXPECT_EQ(text_route(true, true), TextRoute::STREAM_BYTES);
  EXPECT_EQ(text_route(false, false), TextRoute::STREAM_BYTES);
}

// The console's UTF-16: every character as it is (accents, a character past
// U+FFFF as its surrogate pair), each line ended by CR LF once, and every
// byte that is no part of a well-formed character one U+FFFD, with nothing
// after it lost.
TEST(ConsoleText, ConsoleUnitsAreTheCharactersWithCrLf) {
  struct Case {
    const char* what;
    std::string text;
    std::u16string units;
  };
  for (const Case& c : {
           Case{"plain lines", "one\ntwo\n", u"one\r\ntwo\r\n"},
           Case{"a CR LF kept, empty lines", "a\r\n\n\nb", u"a\r\n\r\n\r\nb"},
           Case{"a CR alone kept", "a\rb", u"a\rb"},
           Case{"accents and an emoji", "N\xC3\xB6t h\xC3\xA8re \xF0\x9F\x8E\xB5\n",
                u"N\u00F6t h\u00E8re \U0001F3B5\r\n"},
           Case{"three bytes, and the last character", "\xE2\x82\xAC\xF4\x8F\xBF\xBF", u"\u20AC\U0010FFFF"},
           Case{"the first character of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80",
                u"\u0080\u0800\U00010000"},
           Case{"a continuation byte alone", "a\x80" "b", u"a\uFFFDb"},
           Case{"a character cut short by the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
           Case{"a character cut short by another", "\xC3" "a", u"\uFFFDa"},
           Case{"an overlong slash", "\xC0\xAF/", u"\uFFFD\uFFFD/"},
           Case{"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
           Case{"a surrogate's own form", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
           Case{"the last surrogate's own form", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
           Case{"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
           Case{"a byte no character starts with", "\xFF\n", u"\uFFFD\r\n"},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(console_units(c.text) == c.units);
  }
}

// A file's bytes: UTF-8 as it is, each line ended by CR LF once.
TEST(ConsoleText, StreamBytesAreUtf8WithCrLf) {
  EXPECT_EQ(stream_bytes("one\ntwo\n"), "one\r\ntwo\r\n");
  EXPECT_EQ(stream_bytes("\r\nHit any key\r\n"), "\r\nHit any key\r\n");
  EXPECT_EQ(stream_bytes("\n\n"), "\r\n\r\n");
  EXPECT_EQ(stream_bytes("N\xC3\xB6t \xF0\x9F\x8E\xB5\x80\n"), "N\xC3\xB6t \xF0\x9F\x8E\xB5\x80\r\n");
  EXPECT_EQ(stream_bytes("a\rb"), "a\rb");
}

// A console takes a long text in pieces, each of whole characters: a
// surrogate pair at a piece's edge goes whole into the next piece.
TEST(ConsoleText, PiecesNeverSplitASurrogatePair) {
  const std::u16string units = u"ab\U0001F3B5cd";  // a b, the pair at 2 and 3, c d
  struct Case {
    std::size_t start, most, end;
  };
  for (const Case& c : {
           Case{0, 2, 2},
           Case{0, 3, 2},  // the pair's first half would end the piece
           Case{0, 4, 4},
           Case{2, 2, 4},
           Case{2, 3, 5},
           Case{4, 2, 6},
           Case{0, 6, 6},
           Case{0, 100, 6},
       }) {
    SCOPED_TRACE(::testing::Message() << "from " << c.start << ", at most " << c.most);
    EXPECT_EQ(console_piece_end(units, c.start, c.most), c.end);
  }
  // Every piece in turn covers the text once.
  std::u16string joined;
  for (std::size_t start = 0; start < units.size();) {
    const std::size_t end = console_piece_end(units, start, 3);
    ASSERT_GT(end, start);
    joined += units.substr(start, end - start);
    start = end;
  }
  EXPECT_TRUE(joined == units);
  // The first and the last high surrogate (of U+10000 and U+10FFFF) hold the
  // piece back too; the units just outside their range do not.
  struct Edge {
    std::u16string units;
    std::size_t end;
  };
  for (const Edge& e : {Edge{u"a\U00010000b", 1}, Edge{u"a\U0010FFFFb", 1}, Edge{u"a\uD7FFb", 2},
                        Edge{std::u16string{u'a', char16_t{0xDC00}, u'b'}, 2}}) {
    EXPECT_EQ(console_piece_end(e.units, 0, 2), e.end) << static_cast<unsigned>(e.units[1]);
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

// Sizes, positions and times of 4 GiB and more go to and from Windows' two
// 32-bit halves whole.
TEST(WindowsHalves, NumbersOf4GiBAndMoreSplitAndJoinWhole) {
  struct Case {
    std::uint64_t value;
    std::uint32_t high, low;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0xFFFFFFFFu, 0, 0xFFFFFFFFu}, Case{std::uint64_t{1} << 32, 1, 0},
                        Case{(std::uint64_t{5} << 30) + 7, 1, 0x40000007u},
                        Case{0x01DD98B9E0DE0000u, 0x01DD98B9u, 0xE0DE0000u},  // 2026-12-31 as a file time
                        Case{~std::uint64_t{0}, 0xFFFFFFFFu, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(c.value);
    const Halves halves = split_halves(c.value);
    EXPECT_EQ(halves.high, c.high);
    EXPECT_EQ(halves.low, c.low);
    EXPECT_EQ(joined_halves(c.high, c.low), c.value);
  }
}

// A text that a call fills a buffer with, as Windows' path calls answer:
// asked for once where it fits MAX_PATH's buffer with its NUL, else once
// more in a buffer of the size the call said it needs; nothing where the
// call fails or the text grew past that meanwhile.
TEST(FilledText, AskedOnceMoreInTheSizeTheCallNeeds) {
  struct Case {
    const char* what;
    std::vector<std::wstring> texts;  // the text as each ask finds it; an empty one fails the call
    std::optional<std::wstring> filled;
    std::vector<std::uint32_t> sizes;  // the buffers asked with
  };
  const std::wstring fits(259, L'f');
  const std::wstring longer(300, L'l');
  for (const Case& c : {
           Case{"a text that fits the first buffer", {fits}, fits, {260}},
           Case{"a text of one unit", {L"x"}, L"x", {260}},
           Case{"a longer text", {longer, longer}, longer, {260, 301}},
           Case{"a failing call", {L""}, std::nullopt, {260}},
           Case{"a call that fails when asked again", {longer, L""}, std::nullopt, {260, 301}},
           Case{"a text that grew meanwhile", {longer, longer + L"g"}, std::nullopt, {260, 301}},
           Case{"a text that shrank meanwhile", {longer, fits}, fits, {260, 301}},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> sizes;
    const auto fill = [&](wchar_t* buffer, std::uint32_t size) -> std::uint32_t {
      const std::wstring& text = c.texts.at(sizes.size());
      sizes.push_back(size);
      const auto length = static_cast<std::uint32_t>(text.size());
      if (length + 1 > size) return length + 1;
      std::copy(text.begin(), text.end(), buffer);
      buffer[length] = L'\0';
      return length;
    };
    EXPECT_EQ(filled_text(fill, 260), c.filled);
    EXPECT_EQ(sizes, c.sizes);
  }
}

// A full path in the form that the system's calls take past MAX_PATH, as
// the short path of a deep folder is asked for: a drive's and a share's
// paths take their prefixes, a path with one already stays.
TEST(LongPathForm, DrivesAndSharesTakeTheirPrefixesOnce) {
  struct Case {
    std::u16string full, long_form;
  };
  for (const Case& c : {
           Case{u"C:\\Games\\Orvantis", u"\\\\?\\C:\\Games\\Orvantis"},
           Case{u"\\\\server\\share\\music", u"\\\\?\\UNC\\server\\share\\music"},
           Case{u"\\\\?\\C:\\Games", u"\\\\?\\C:\\Games"},
           Case{u"\\\\?\\UNC\\server\\share", u"\\\\?\\UNC\\server\\share"},
       }) {
    EXPECT_EQ(long_path_form(c.full), c.long_form);
  }
}

// Without long paths, a folder too deep for the run's names (247 to 258
// characters can be entered, but a name of 12 no longer fits after them) is
// entered by its short path where the volume has one that fits; where none
// does, it is not entered at all. The edge: 246 characters and a name take
// 259 of MAX_PATH's 260, 247 take all 260 and leave none for the NUL.
TEST(FolderPathToEnter, TheFullPathWhereTheNamesFitElseTheShortOne) {
  const std::u16string fits = u"C:\\" + std::u16string(243, u'd');  // 246 characters
  const std::u16string first_too_deep = fits + u"d";                // 247
  const std::u16string next_too_deep = fits + u"dd";                // 248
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
           Case{"the first folder too deep, with a short path", first_too_deep, short_form, u"C:\\DDDDDD~1\\MUSIC"},
           Case{"the first folder too deep, without short names", first_too_deep, std::nullopt, std::nullopt},
           Case{"the next folder too deep, with a short path", next_too_deep, short_form, u"C:\\DDDDDD~1\\MUSIC"},
           Case{"the next folder too deep, without short names", next_too_deep, std::nullopt, std::nullopt},
           Case{"a deep folder whose short path just fits", deep, u"\\\\?\\" + fits, fits},
           Case{"a deep folder whose short path is just too long", deep, u"\\\\?\\" + first_too_deep, std::nullopt},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(folder_path_to_enter(c.full, c.short_path), c.entered);
  }
}

// An open refused as access denied whose NT status says the file's deletion
// is pending (a hard-linked track removed while an indexer holds it, on FAT,
// exFAT, SMB shares and older Windows 10) is a pending deletion, waited out
// as a file that another program holds; access denied for any other reason,
// or where the status cannot be asked, stays access denied, for the open to
// step down to a lower access; no other code is changed by the status.
TEST(WindowsOpenFailure, AccessDeniedWhileDeletionIsPendingIsWaitedOut) {
  using namespace windows_error;
  constexpr std::int32_t STATUS_ACCESS_DENIED = static_cast<std::int32_t>(0xC0000022u);
  constexpr std::int32_t STATUS_SHARING_VIOLATION = static_cast<std::int32_t>(0xC0000043u);
  struct Case {
    const char* what;
    int last_error;
    std::int32_t nt_status;
    int given;
    SystemCondition condition;
  };
  for (const Case& c : {
           Case{"a pending deletion", ACCESS_DENIED, STATUS_DELETE_PENDING, DELETE_PENDING,
                SystemCondition::SHARING_VIOLATION},
           Case{"access denied itself", ACCESS_DENIED, STATUS_ACCESS_DENIED, ACCESS_DENIED,
                SystemCondition::ACCESS_DENIED},
           Case{"access denied, no status to ask", ACCESS_DENIED, 0, ACCESS_DENIED, SystemCondition::ACCESS_DENIED},
           Case{"a sharing violation", SHARING_VIOLATION, STATUS_SHARING_VIOLATION, SHARING_VIOLATION,
                SystemCondition::SHARING_VIOLATION},
           Case{"not found, a stale status", FILE_NOT_FOUND, STATUS_DELETE_PENDING, FILE_NOT_FOUND,
                SystemCondition::FILE_NOT_FOUND},
           Case{"a write-protected disk, a stale status", WRITE_PROTECT, STATUS_DELETE_PENDING, WRITE_PROTECT,
                SystemCondition::WRITE_PROTECTED},
       }) {
    SCOPED_TRACE(c.what);
    const int given = windows_open_failure(c.last_error, c.nt_status);
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(windows_error_condition(given), c.condition);
  }
}

}  // namespace
}  // namespace orvantis

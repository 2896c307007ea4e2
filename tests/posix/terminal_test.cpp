// The report on a terminal, the end prompt and Ctrl-C, through a real
// pseudo-terminal.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/posix/posix_platform.hpp"
#include "posix/support/held_archive.hpp"
#include "posix/support/process_wait.hpp"
#include "posix/support/pty_session.hpp"
#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;

const std::string HIDE = "\x1b[?25l";
const std::string SHOW = "\x1b[?25h";
const std::string PROMPT = "Hit any key to return to system";
const std::string PROMPT_LINES = "\r\n" + PROMPT + "\r\n";
// What an error end on a terminal adds after the report: the end prompt, or
// nothing from the program for node, which has none (node gives it no raw
// keys) and so ends at once, with the same status.
const std::string END_PROMPT_LINES = PROGRAM_UNDER_NODE ? "" : PROMPT_LINES;

// An archive whose one music resource has a name the run refuses: its run
// ends with an error, and so with the end prompt where a person is there.
void write_refused_name_archive(const TempFolder& folder) {
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", ".", "MThd").build());
}
// What such a run draws before its end prompt.
const std::string REFUSED_NAME_SCREEN =
    HIDE + REPORT_HEAD + processing_line(1, ".       ", 4) + error_lines("Bad file name", "0001:0002");

// The bytes on the screen hold no escape sequence but the program's own, and
// no control byte but CR, LF and the bell.
void expect_only_own_controls(std::string screen) {
  for (const std::string& own : {HIDE, SHOW}) {
    for (std::size_t at; (at = screen.find(own)) != std::string::npos;) screen.erase(at, own.size());
  }
  for (char c : screen) {
    auto byte = static_cast<unsigned char>(c);
    bool allowed = byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\a';
    EXPECT_TRUE(allowed && byte != 0x7F) << "control byte " << static_cast<int>(byte) << " reached the terminal";
  }
}

TEST(Terminal, ReportIsDrawnWithNulBytesAsEmptyCellsAndTheCursorHidden) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("TEXT", "words", "x").add("GMID", "intro", "MThd").build());
  PtySession session(folder.path());
  EXPECT_EQ(session.finish(), 0);
  std::string report = REPORT_HEAD + skip_line(1) + "Processing entry 2 : GMIDintro     Length: 4 \r\n" +
                       skip_lines_from(3) + CLOSING_BANNER_LINE;
  EXPECT_EQ(session.screen_bytes(), HIDE + report + SHOW);
  EXPECT_EQ(folder.read("INTRO.MID"), "MThd");
}

TEST(Terminal, HostileNameReachesTheTerminalOnlyAsGlyphs) {
  struct Case {
    const char* locale;
    std::string shown;
  };
  // ESC [ 2 J, a smiling face, a cent sign in the PC's character set, a bell, X.
  const std::string name = "\x1b[2J\x01\x9b\x07X";
  for (const Case& c : {Case{"C.UTF-8", "\xE2\x86\x90[2J\xE2\x98\xBA\xC2\xA2\aX"}, Case{"C", "?[2J??\aX"}}) {
    SCOPED_TRACE(c.locale);
    TempFolder folder;
    folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", name, "MThd").build());
    PtyOptions options;
    options.environment["LANG"] = c.locale;
    options.stdin_from_null = true;  // no end prompt
    PtySession session(folder.path(), options);
    EXPECT_EQ(session.finish(), 2);
    EXPECT_EQ(session.screen_bytes(), HIDE + REPORT_HEAD + "Processing entry 1 : GMID" + c.shown + "  Length: 4 \r\n" +
                                          error_lines("Bad file name", "0001:0002") + SHOW);
    expect_only_own_controls(session.screen_bytes());
  }
}

TEST(Terminal, DumbTerminalGetsNoSequences) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", std::string("\x0c\x1c\x1f\x0bZ", 5), "MThd").build());
  PtyOptions options;
  options.environment = {{"TERM", "dumb"}};
  options.stdin_from_null = true;
  PtySession session(folder.path(), options);
  session.finish();
  EXPECT_EQ(session.screen_bytes().find('\x1b'), std::string::npos);
  EXPECT_NE(session.screen_bytes().find("Processing entry 1 : GMIDZ     Length: 4 \r\n"), std::string::npos);
  expect_only_own_controls(session.screen_bytes());
}

TEST(Terminal, FortyColumnsNarrowTheLines) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "LONGNAME", "MThd").build());
  PtyOptions options;
  options.columns = 40;
  PtySession session(folder.path(), options);
  EXPECT_EQ(session.finish(), 0);
  EXPECT_NE(session.screen_bytes().find("Processing entry 1 : GMIDLONGNAME\r\n  Length: 4 \r\n"), std::string::npos);
}

// A key typed before the prompt, or during the pause after it, does not
// answer it. The program for node shows no prompt and waits for no key: its
// run ends by itself, with a key typed early and with none.
TEST(Terminal, EndPromptWaitsForAKeyTypedAfterIt) {
  for (bool during_the_pause : {false, true}) {
    SCOPED_TRACE(during_the_pause ? "typed during the pause" : "typed before the prompt");
    TempFolder folder;
    write_refused_name_archive(folder);
    PtySession session(folder.path());
    termios before = session.settings();
    if (!during_the_pause) session.type("#");
    if (!PROGRAM_UNDER_NODE) {
      ASSERT_TRUE(session.read_until(PROMPT));
      // As soon as the prompt is seen: inside the quarter-second pause.
      if (during_the_pause) session.type("#");
      session.read_for(800);
      EXPECT_TRUE(session.running()) << "a key typed early ended the wait";
      session.type("\x03");  // Ctrl-C is a key like any other here
    }
    // A run still waiting at the end of finish's time gives no status (-2).
    EXPECT_EQ(session.finish(), 2);
    std::string screen = session.screen_bytes();
    // The terminal's echo of the early key; a key that came after the pause
    // has no echo, and ended the wait above.
    if (std::size_t echo = screen.find('#'); echo != std::string::npos) screen.erase(echo, 1);
    EXPECT_EQ(screen, REFUSED_NAME_SCREEN + END_PROMPT_LINES + SHOW);
    EXPECT_TRUE(same_settings(session.settings(), before));
  }
}

// The program for node shows its prompt on none of the three, and ends
// without a key.
TEST(Terminal, EndPromptGoesToStandardOutputWhenTheHandlesAreThreeTerminals) {
  TempFolder folder;
  write_refused_name_archive(folder);
  PtyOptions options;
  options.separate_terminals = true;
  PtySession session(folder.path(), options);
  termios before = session.settings();
  if (!PROGRAM_UNDER_NODE) {
    ASSERT_TRUE(session.read_until(PROMPT));
    ASSERT_TRUE(wait_until_blocked_in(session.pid(), TERMINAL_READ));
    session.type("k");
  }
  EXPECT_EQ(session.finish(), 2);
  EXPECT_EQ(session.screen_bytes(), REFUSED_NAME_SCREEN + END_PROMPT_LINES + SHOW);
  EXPECT_EQ(session.error_terminal_bytes(), "");
  EXPECT_EQ(session.input_terminal_bytes(), "");  // not even the key: it is read without echo
  EXPECT_TRUE(same_settings(session.settings(), before));
}

// After an error, the prompt is shown only where standard input is a
// terminal, and where no key can be read from that terminal (it was opened
// for writing only), the prompt does not wait for one.
TEST(Terminal, PromptOnlyWhereStandardInputIsATerminal) {
  struct Case {
    const char* what;
    PtyOptions options;
    std::string after_report;
  };
  PtyOptions redirected;
  redirected.stdin_from_null = true;
  PtyOptions write_only;
  write_only.stdin_write_only = true;
  for (const Case& c : {Case{"redirected from /dev/null", redirected, ""},
                        Case{"a terminal opened for writing only", write_only, END_PROMPT_LINES}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    write_refused_name_archive(folder);
    PtySession session(folder.path(), c.options);
    EXPECT_EQ(session.finish(), 2);
    EXPECT_EQ(session.screen_bytes(), REFUSED_NAME_SCREEN + c.after_report + SHOW);
  }
}

// The end prompt's pause of a quarter of a second, and any other, as the
// time that nanosleep is given: whole seconds and the nanoseconds beyond.
TEST(SleepTime, MillisecondsAsNanosleepTakesThem) {
  struct Case {
    int milliseconds;
    std::time_t seconds;
    long nanoseconds;
  };
  for (const Case& c : {Case{250, 0, 250000000L}, Case{0, 0, 0}, Case{1, 0, 1000000L}, Case{999, 0, 999000000L},
                        Case{1000, 1, 0}, Case{2050, 2, 50000000L}}) {
    SCOPED_TRACE(c.milliseconds);
    const timespec time = sleep_time(c.milliseconds);
    EXPECT_EQ(time.tv_sec, c.seconds);
    EXPECT_EQ(time.tv_nsec, c.nanoseconds);
  }
}

volatile sig_atomic_t pause_interruptions = 0;
extern "C" void count_pause_interruption(int) { pause_interruptions = pause_interruptions + 1; }

// A pause that signals cut into (a terminal resized, say) still lasts its
// whole time: the sleep goes on for what was left.
TEST(SleepTime, PauseThatSignalsInterruptLastsItsWholeTime) {
  struct sigaction interrupt {}, previous {};
  interrupt.sa_handler = count_pause_interruption;  // no SA_RESTART: the sleep is cut short
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);
  pause_interruptions = 0;
  std::atomic<bool> pausing{true};
  const pthread_t pauser = ::pthread_self();
  std::thread interrupter([&] {
    while (pausing) {
      ::pthread_kill(pauser, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  PosixPlatform system;
  const auto started = std::chrono::steady_clock::now();
  system.sleep_milliseconds(200);
  const auto paused = std::chrono::steady_clock::now() - started;
  pausing = false;
  interrupter.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GT(pause_interruptions, 1);
  EXPECT_GE(paused, std::chrono::milliseconds(200));
}

// An error end typed at a terminal with the report redirected to a file
// (`orvantis-extract > report.txt`): the file holds the report alone, no
// end prompt, and the run does not wait for a key.
TEST(Terminal, ReportRedirectedFromATerminalEndsWithoutAPrompt) {
  TempFolder folder;
  write_refused_name_archive(folder);
  TempFolder elsewhere;
  PtyOptions options;
  options.stdout_file = elsewhere.path() / "report.txt";
  PtySession session(folder.path(), options);
  for (int waited = 0; waited < 10000 && session.running(); waited += 50) session.read_for(50);
  ASSERT_FALSE(session.running()) << "the run waits at the terminal";
  EXPECT_EQ(session.finish(), 2);
  const std::string report = elsewhere.read("report.txt");
  EXPECT_NE(report.find("Bad file name in module ORVANT2  at address 0001:0002\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Hit any key"), std::string::npos) << report;
  EXPECT_EQ(session.screen_bytes(), "");
}

// A folder whose archive is a pseudo-terminal: the run reads it, and waits at
// the second visit until the test releases the rest.
struct HeldRunFolder {
  HeldRunFolder() { archive.release("RMAPresource" + tools::int32_bytes(512) + tools::resource_header("GMID", "ONE", 0)); }
  void release_the_rest() {
    std::string rest = tools::resource_header("GMID", "TWO", 0);
    for (int visit = 3; visit <= 32; ++visit) rest += tools::resource_header("TEXT", "X", 0);
    archive.release(rest);
  }
  TempFolder folder;
  HeldArchive archive{folder.path()};
};

TEST(HeldRun, CtrlCDuringTheRunChangesNothing) {
  if (PROGRAM_UNDER_NODE) {
    GTEST_SKIP() << NODE_DEVICES_DO_NOT_WAIT << " (LongCopy types Ctrl-C there during a copy)";
  }
  HeldRunFolder held;
  PtySession session(held.folder.path());
  termios before = session.settings();
  // The whole line read first: the terminal drops what it still holds for
  // the screen when it takes Ctrl-C.
  ASSERT_TRUE(session.read_until(processing_line(1, "ONE     ", 0)));
  ASSERT_TRUE(wait_until_blocked_in(session.pid(), TERMINAL_READ));
  session.type("\x03");
  session.read_for(300);
  ASSERT_TRUE(session.running()) << "Ctrl-C ended the run";
  held.release_the_rest();
  EXPECT_EQ(session.finish(), 0);
  std::string screen = session.screen_bytes();
  screen.erase(screen.find("^C"), 2);  // the terminal's echo of the key
  EXPECT_EQ(screen, HIDE + REPORT_HEAD + processing_line(1, "ONE     ", 0) + processing_line(2, "TWO     ", 0) +
                        skip_lines_from(3) + CLOSING_BANNER_LINE + SHOW);
  // A device is read as a stream: its length says 0, so no "MThd" is found.
  EXPECT_EQ(held.folder.files(), (std::map<std::string, std::string>{{"ONE.MID", ""}, {"TWO.MID", ""}}));
  EXPECT_TRUE(same_settings(session.settings(), before));
}

// A folder whose archive holds one track of LENGTH bytes, "MThd" and then
// zeros (a hole of the archive), so that a run spends a while copying it:
// under node, 64 MiB takes some 40 ms, a time in which the test sees the
// track part way, types Ctrl-C and sees it taken. The ignored Ctrl-C is
// shown there this way, as a device cannot hold node's run at a read.
struct LongCopyFolder {
  static constexpr std::int32_t LENGTH = 64 << 20;
  LongCopyFolder() {
    const std::string archive = ArchiveBuilder().add_with_length("GMID", "LONG", "MThd", LENGTH).build();
    folder.write("ORVANTIS.LFD", archive);
    std::filesystem::resize_file(folder / "ORVANTIS.LFD", archive.size() - 4 + LENGTH);
  }
  // The track's size so far: 0 before it is made.
  std::uintmax_t track_size() const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(folder / "LONG.MID", error);
    return error ? 0 : size;
  }
  // Waits until the run has begun the track's copy and not ended it, for 20
  // seconds at most.
  bool wait_until_part_way(PtySession& session) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (track_size() == 0 && session.running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::uintmax_t size = track_size();
    return size > 0 && size < static_cast<std::uintmax_t>(LENGTH);
  }
  // Whether the track is "MThd" and then zeros, LENGTH bytes in all.
  bool track_is_whole() const {
    std::ifstream track(folder / "LONG.MID", std::ios::binary);
    std::string block(1 << 20, '\0');
    std::string expected = "MThd" + std::string(block.size() - 4, '\0');
    std::uintmax_t total = 0;
    while (track.read(block.data(), static_cast<std::streamsize>(block.size())) || track.gcount() > 0) {
      const auto got = static_cast<std::size_t>(track.gcount());
      if (block.compare(0, got, expected, 0, got) != 0) return false;
      if (total == 0) expected.replace(0, 4, 4, '\0');
      total += got;
    }
    return total == static_cast<std::uintmax_t>(LENGTH);
  }
  TempFolder folder;
};

// The copy is over in some tens of milliseconds, which a busy machine may
// let pass before the test looks: a case whose copy was not seen part way (or
// whose key was taken only after it) is run afresh, up to this many times,
// and reported skipped where no run showed it.
constexpr int LONG_COPY_RUNS = 8;

// Ctrl-C typed while a track is copied: the copy goes on to the track's end
// and the run to its own, as if nothing had been typed.
TEST(LongCopy, CtrlCPartWayChangesNothing) {
  const auto whole = static_cast<std::uintmax_t>(LongCopyFolder::LENGTH);
  const std::string line = processing_line(1, "LONG    ", LongCopyFolder::LENGTH);
  for (int run = 1; run <= LONG_COPY_RUNS; ++run) {
    LongCopyFolder long_copy;
    PtySession session(long_copy.folder.path());
    termios before = session.settings();
    if (!long_copy.wait_until_part_way(session)) {
      session.finish();
      continue;
    }
    // The line is written before the copy begins; read whole first, as the
    // terminal drops what it still holds for the screen when it takes Ctrl-C.
    ASSERT_TRUE(session.read_until(line));
    session.type("\x03");
    // The terminal echoes the key after it has sent the interrupt.
    ASSERT_TRUE(session.read_until("^C"));
    if (long_copy.track_size() >= whole) {  // taken after the copy's end
      session.finish();
      continue;
    }
    EXPECT_EQ(session.finish(), 0);
    std::string screen = session.screen_bytes();
    screen.erase(screen.find("^C"), 2);
    EXPECT_EQ(screen, HIDE + REPORT_HEAD + line + skip_lines_from(2) + CLOSING_BANNER_LINE + SHOW);
    EXPECT_EQ(long_copy.track_size(), whole);
    EXPECT_TRUE(long_copy.track_is_whole());
    EXPECT_TRUE(same_settings(session.settings(), before));
    return;
  }
  GTEST_SKIP() << "in " << LONG_COPY_RUNS << " runs the copy was never seen part way with Ctrl-C taken during it";
}

// A termination request or a hangup part way through a copy ends the run at
// once, the track left short; under node too, by node's own default end (the
// program's handlers cannot run while its code runs, so there the cursor is
// not shown again: HeldRun asks for it natively).
TEST(LongCopy, TerminationOrHangupPartWayEndsTheRunAtOnce) {
  struct Case {
    const char* what;
    bool separate_terminals;
    std::function<void(PtySession&)> send;
    int exit_status;
  };
  std::string unseen;  // the cases whose copy no run showed part way
  for (const Case& c : {
           Case{"termination request", false, [](PtySession& s) { ::kill(s.pid(), SIGTERM); }, 128 + SIGTERM},
           Case{"hangup, the terminal gone", false, [](PtySession& s) { s.hang_up(); }, 128 + SIGHUP},
           Case{"hangup of the controlling terminal, standard output's staying", true,
                [](PtySession& s) { s.hang_up_input(); }, 128 + SIGHUP},
       }) {
    SCOPED_TRACE(c.what);
    bool seen = false;
    for (int run = 1; run <= LONG_COPY_RUNS && !seen; ++run) {
      LongCopyFolder long_copy;
      PtyOptions options;
      options.separate_terminals = c.separate_terminals;
      PtySession session(long_copy.folder.path(), options);
      seen = long_copy.wait_until_part_way(session);
      if (!seen) {
        session.finish();
        continue;
      }
      c.send(session);
      EXPECT_EQ(session.finish(), c.exit_status);
      EXPECT_LT(long_copy.track_size(), static_cast<std::uintmax_t>(LongCopyFolder::LENGTH))
          << "the copy went on after the signal";
    }
    if (!seen) unseen += std::string(unseen.empty() ? "" : "; ") + c.what;
  }
  if (!unseen.empty()) {
    GTEST_SKIP() << "in " << LONG_COPY_RUNS << " runs each the copy was never seen part way: " << unseen;
  }
}

// A termination request, a hangup (the terminal's window closed) or a
// division error ends the run at once, with the cursor shown again on a
// terminal that can still show it. Where the hangup is of the controlling
// terminal while standard output is another terminal that stays, only the
// run's own handler shows it (the default end would leave it hidden).
TEST(HeldRun, SignalEndsTheRunAtOnceWithTheCursorShownWhereItCanBe) {
  if (PROGRAM_UNDER_NODE) {
    GTEST_SKIP() << NODE_DEVICES_DO_NOT_WAIT << " (LongCopy sends the signals there during a copy)";
  }
  struct Case {
    const char* what;
    bool separate_terminals;
    std::function<void(PtySession&)> send;
    int exit_status;
    bool terminal_stays;
  };
  for (const Case& c : {
           Case{"termination request", false, [](PtySession& s) { ::kill(s.pid(), SIGTERM); }, 128 + SIGTERM, true},
           Case{"hangup, the terminal gone", false, [](PtySession& s) { s.hang_up(); }, 128 + SIGHUP, false},
           Case{"hangup of the controlling terminal, standard output's staying", true,
                [](PtySession& s) { s.hang_up_input(); }, 128 + SIGHUP, true},
           // Its report, then the cursor.
           Case{"division error", false, [](PtySession& s) { ::kill(s.pid(), SIGFPE); }, 2, true},
       }) {
    SCOPED_TRACE(c.what);
    HeldRunFolder held;
    PtyOptions options;
    options.separate_terminals = c.separate_terminals;
    PtySession session(held.folder.path(), options);
    termios before = session.settings();
    ASSERT_TRUE(session.read_until("Processing entry 1"));
    ASSERT_TRUE(wait_until_blocked_in(session.pid(), TERMINAL_READ));
    c.send(session);
    EXPECT_EQ(session.finish(), c.exit_status);
    EXPECT_TRUE(std::filesystem::exists(held.folder / "ONE.MID"));
    if (c.terminal_stays) {
      // No prompt was shown: the settings are the ones the run found.
      if (!c.separate_terminals) {
        EXPECT_TRUE(same_settings(session.settings(), before));
      }
      std::string screen = session.screen_bytes();
      ASSERT_GE(screen.size(), SHOW.size());
      EXPECT_EQ(screen.substr(screen.size() - SHOW.size()), SHOW);
    }
  }
}

TEST(Terminal, HangupOrTerminationDuringTheEndPromptPutsTheTerminalBack) {
  if (PROGRAM_UNDER_NODE) GTEST_SKIP() << NODE_TAKES_NO_KEYS;
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempFolder folder;
    write_refused_name_archive(folder);
    PtySession session(folder.path());
    termios before = session.settings();
    ASSERT_TRUE(session.read_until(PROMPT));
    // Past the pause, the prompt waits for its key with echo and line editing off.
    ASSERT_TRUE(wait_until_blocked_in(session.pid(), TERMINAL_READ));
    ::kill(session.pid(), signal_number);
    EXPECT_EQ(session.finish(), 128 + signal_number);
    EXPECT_TRUE(same_settings(session.settings(), before));
    std::string screen = session.screen_bytes();
    ASSERT_GE(screen.size(), SHOW.size());
    EXPECT_EQ(screen.substr(screen.size() - SHOW.size()), SHOW);
  }
}

}  // namespace
}  // namespace orvantis::testing

// The Windows program end to end, where Windows differs: the names it keeps
// for its devices, files held with and without sharing, names in code page 437, and
// the short names it gives files.
// The archive is never written and nothing outside the folder changes.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "extraction/archive_walk.hpp"
#include "support/program_runner.hpp"
#include "support/recording_platform.hpp"
#include "support/report_lines.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;
using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// Another program's handle on `path` that shares nothing, for as long as it lives.
class Locked {
 public:
  explicit Locked(const fs::path& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot lock " + path.string());
  }
  ~Locked() { ::CloseHandle(handle_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  HANDLE handle_;
};

// A file that another program holds without sharing it is a sharing
// violation: "Permission denied", and the file keeps its bytes.
TEST(WindowsFolder, FileHeldByAnotherProgramWithoutSharing) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "INTRO", "MThd2").build();
  TempFolder folder;
  folder.write("ORVANTIS.LFD", archive);
  folder.write("INTRO.MID", "held");
  {
    Locked track(folder / "INTRO.MID");
    ProgramRun run = run_extractor(folder.path());
    EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, "INTRO", 5) +
                                       error_lines("Permission denied", "0001:0002"));
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_EQ(folder.read("INTRO.MID"), "held");
  {
    Locked whole_archive(folder / "ORVANTIS.LFD");
    ProgramRun run = run_extractor(folder.path());
    EXPECT_EQ(run.standard_output, OPENING_LINE + error_lines("Permission denied", "0001:0001"));
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_EQ(folder.read("ORVANTIS.LFD"), archive);
}

// A whole run on `archive`, a single track ONE of "MThd1": its report, the
// track, and the archive's bytes kept.
void expect_one_track_run(const ProgramRun& run, const TempFolder& folder, const std::string& archive) {
  EXPECT_EQ(run.exit_status, 0) << run.standard_output;
  EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "ONE", 5) + skip_lines_from(2) + CLOSING_BANNER_LINE);
  EXPECT_EQ(folder.read("ONE.MID"), "MThd1");
  EXPECT_EQ(folder.read("ORVANTIS.LFD"), archive);
}

// An archive that another program reads, sharing it with readers only (as
// most programs open a file they read), opens for reading at once: the run
// goes on, and the archive keeps its bytes.
TEST(WindowsFolder, ArchiveThatAnotherProgramReadsOpensForReading) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  TempFolder folder;
  folder.write("ORVANTIS.LFD", archive);
  HANDLE reader = ::CreateFileW((folder / "ORVANTIS.LFD").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ProgramRun run = run_extractor(folder.path());
  ::CloseHandle(reader);
  expect_one_track_run(run, folder, archive);
}

// An archive that another program holds with delete access (and so with
// FILE_SHARE_DELETE asked of every later open), letting others read and
// write it, is read at once: the program's reading open shares deletion too.
TEST(WindowsFolder, ArchiveHeldByAReaderWithDeleteAccessIsReadAtOnce) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  TempFolder folder;
  folder.write("ORVANTIS.LFD", archive);
  HANDLE holder = ::CreateFileW((folder / "ORVANTIS.LFD").c_str(), GENERIC_READ | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The holder's access must keep an open that shares no deletion out, as
  // Windows' sharing rules say; else this system cannot show the case.
  HANDLE without_delete_sharing = ::CreateFileW((folder / "ORVANTIS.LFD").c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (without_delete_sharing != INVALID_HANDLE_VALUE) {
    ::CloseHandle(without_delete_sharing);
    ::CloseHandle(holder);
    GTEST_SKIP() << "this system lets an open that shares no deletion in beside a holder with delete access";
  }
  ProgramRun run = run_extractor(folder.path());
  ::CloseHandle(holder);
  expect_one_track_run(run, folder, archive);
}

// A track with a second name is removed and made anew; where another
// program (an indexer, a scanner) holds the old file, sharing its deletion,
// the removal waits for that program's handle, and the new file cannot be
// made until it goes: that is waited out like a file held, and the other
// name keeps the old contents.
TEST(WindowsFolder, TrackWhoseDeletionIsPendingIsWaitedOut) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "INTRO", "MThd2").build());
  folder.write("INTRO.MID", "an older track");
  ASSERT_TRUE(::CreateHardLinkW((folder / "KEPT.MID").c_str(), (folder / "INTRO.MID").c_str(), nullptr));
  {
    // Does this system refuse a new file while an old one's deletion waits,
    // as Windows does (access denied, its NT status delete pending)?
    folder.write("PROBE.TXT", "probe");
    HANDLE holder = ::CreateFileW((folder / "PROBE.TXT").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::DeleteFileW((folder / "PROBE.TXT").c_str()));
    HANDLE again = ::CreateFileW((folder / "PROBE.TXT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    const DWORD error = ::GetLastError();
    if (again != INVALID_HANDLE_VALUE) ::CloseHandle(again);
    ::CloseHandle(holder);
    ::DeleteFileW((folder / "PROBE.TXT").c_str());
    if (again != INVALID_HANDLE_VALUE || error != ERROR_ACCESS_DENIED) {
      GTEST_SKIP() << "this system refuses a new file under a name whose deletion waits with error " << error
                   << ", not with access denied as Windows does; the test platform tries the pending deletion";
    }
  }
  HANDLE holder = ::CreateFileW((folder / "INTRO.MID").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::CloseHandle(holder);
  });
  ProgramRun run = run_extractor(folder.path());
  release.join();
  EXPECT_EQ(run.exit_status, 0) << run.standard_output;
  EXPECT_EQ(folder.read("INTRO.MID"), "MThd2");
  EXPECT_EQ(folder.read("KEPT.MID"), "an older track");
}

// A folder as Windows PowerShell 5.1 passes a completed one, ".\My Folder\":
// the C rules read the backslash before the closing quotation mark as a
// quotation mark, and the run still happens in that folder.
TEST(WindowsFolder, FolderWithABackslashBeforeTheClosingQuote) {
  TempFolder folder;
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  fs::create_directory(folder / "My Folder");
  {
    std::ofstream(folder / "My Folder" / "ORVANTIS.LFD", std::ios::binary) << archive;
  }
  RunOptions options;
  options.command_line_tail = "\".\\My Folder\\\"";
  ProgramRun run = run_extractor(folder.path(), options);
  EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
  EXPECT_TRUE(fs::exists(folder / "My Folder" / "ONE.MID"));
  EXPECT_FALSE(fs::exists(folder / "ONE.MID"));
}

// An argument is taken as typed: wildcards in it are not expanded into the
// names they match, as the C library's start-up code would, so that "M*"
// never becomes the folder MUSIC.
TEST(WindowsFolder, WildcardsInTheFolderAreNotExpanded) {
  TempFolder folder;
  fs::create_directory(folder / "MUSIC");
  {
    std::ofstream(folder / "MUSIC" / "ORVANTIS.LFD", std::ios::binary)
        << ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  }
  RunOptions options;
  options.command_line_tail = "M*";
  ProgramRun run = run_extractor(folder.path(), options);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.standard_error.find("\"M*\" cannot be reached"), std::string::npos) << run.standard_error;
  EXPECT_FALSE(fs::exists(folder / "MUSIC" / "ONE.MID"));
  EXPECT_FALSE(fs::exists(folder / "ONE.MID"));
}

// A track that another program holds mapped for a moment (a virus scanner,
// an indexer) is waited out: the run ends normally, the track written.
TEST(WindowsFolder, TrackHeldMappedForAMomentIsWaitedOut) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "INTRO", "MThd2").build());
  folder.write("INTRO.MID", "an older track, mapped by another program");
  HANDLE file = ::CreateFileW((folder / "INTRO.MID").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::UnmapViewOfFile(view);
    ::CloseHandle(mapping);
    ::CloseHandle(file);
  });
  ProgramRun run = run_extractor(folder.path());
  release.join();
  EXPECT_EQ(run.exit_status, 0) << run.standard_output;
  EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "INTRO", 5) + skip_lines_from(2) + CLOSING_BANNER_LINE);
  EXPECT_EQ(folder.read("INTRO.MID"), "MThd2");
}

// A track that another program holds open for writing, sharing reading and
// writing with others (as an editor or a player that keeps its file open
// does), is still replaced: the program's open shares writing too, so it
// comes in beside the holder at once, and the track is cut and written
// through it while the holder's handle stays open.
TEST(WindowsFolder, TrackThatAnotherProgramWritesSharingWritingIsReplaced) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "INTRO", "MThd2").build());
  folder.write("INTRO.MID", "an older, longer track that another program has open");
  HANDLE writer = ::CreateFileW((folder / "INTRO.MID").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  ProgramRun run = run_extractor(folder.path());
  ::CloseHandle(writer);
  EXPECT_EQ(run.exit_status, 0) << run.standard_output;
  EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, "INTRO", 5) +
                                     skip_lines_from(3) + CLOSING_BANNER_LINE);
  EXPECT_EQ(folder.read("ONE.MID"), "MThd1");
  EXPECT_EQ(folder.read("INTRO.MID"), "MThd2");
}

// Letter case as Windows folds it, beyond ASCII: the resource "caf\x82"
// (code page 437's e acute) names the same file as an existing CAF\u00c9.MID,
// which is replaced under its own name, as "cafe" replaces CAFE.MID.
TEST(WindowsFolder, LetterCaseBeyondAsciiReplacesTheFile) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "caf\x82", "MThd-new").build());
  const fs::path existing = folder.path() / L"CAF\u00c9.MID";
  std::ofstream(existing, std::ios::binary) << "an older, longer track";
  ProgramRun run = run_extractor(folder.path());
  EXPECT_EQ(run.exit_status, 0) << run.standard_output;
  std::ifstream track(existing, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(track), {}), "MThd-new");
  int tracks = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
    if (entry.path().extension() == ".MID") ++tracks;
  }
  EXPECT_EQ(tracks, 1);
}

// Windows' own way of asking for help is --help, and touches nothing.
TEST(WindowsFolder, SlashQuestionMarkIsHelp) {
  TempFolder folder;
  RunOptions options;
  options.arguments = {"/?"};
  ProgramRun run = run_extractor(folder.path(), options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output.rfind("Usage: orvantis-extract [--help | --version | FOLDER | FOLDER\\orvantis.lfd]", 0),
            0u)
      << run.standard_output;
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

// Every line that the program writes as words to a file ends in CR LF, as
// Windows' text files' lines do: --help, /? and --version on standard
// output, a refusal on standard error, its folder's name in UTF-8.
TEST(WindowsFolder, WordsRedirectedToAFileAreUtf8WithCrLf) {
  // No LF without its CR, no CR without its LF (nor a CR doubled).
  auto every_line_ends_in_cr_lf = [](const std::string& text) {
    std::string between_line_ends;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text.compare(at, 2, "\r\n") == 0) {
        ++at;
      } else {
        between_line_ends += text[at];
      }
    }
    return text.ends_with("\r\n") && between_line_ends.find_first_of("\r\n") == std::string::npos;
  };
  TempFolder folder;
  for (const char* asked : {"--help", "/?"}) {
    SCOPED_TRACE(asked);
    RunOptions options;
    options.arguments = {asked};
    ProgramRun run = run_extractor(folder.path(), options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(every_line_ends_in_cr_lf(run.standard_output)) << ::testing::PrintToString(run.standard_output);
    EXPECT_TRUE(run.standard_output.starts_with(
        "Usage: orvantis-extract [--help | --version | FOLDER | FOLDER\\orvantis.lfd]\r\n\r\nWrites the music"))
        << run.standard_output;
    EXPECT_NE(run.standard_output.find("\r\nThe manual: orvantis-extract.txt, beside the program\r\n"), std::string::npos);
  }
  RunOptions version;
  version.arguments = {"--version"};
  EXPECT_EQ(run_extractor(folder.path(), version).standard_output, "orvantis-extract 1.0\r\n");
  RunOptions refused;
  refused.command_line_tail = "\"N\xC3\xB6t h\xC3\xA8re \xF0\x9F\x8E\xB5\"";  // UTF-8, as a shell passes it
  ProgramRun run = run_extractor(folder.path(), refused);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.standard_error,
            "orvantis-extract: \"N\xC3\xB6t h\xC3\xA8re \xF0\x9F\x8E\xB5\" was not found; nothing was done.\r\n"
            "Usage: orvantis-extract [--help | --version | FOLDER | FOLDER\\orvantis.lfd]\r\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

// An archive must not be able to write to a port, a printer or the console:
// a track name that Windows takes for a device is a bad name.
TEST(WindowsFolder, DeviceNamesAreBadTrackNames) {
  for (const char* device : {"CON", "nul", "Com1", "LPT9", "AUX  ", "prn"}) {
    SCOPED_TRACE(device);
    TempFolder folder;
    const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", device, "MThd2").build();
    folder.write("ORVANTIS.LFD", archive);
    ProgramRun run = run_extractor(folder.path());
    std::string shown = device;
    EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, shown, 5) +
                                       error_lines("Bad file name", "0001:0002"));
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(folder.files(), (Files{{"ORVANTIS.LFD", archive}, {"ONE.MID", "MThd1"}}));
  }
}

// The bytes of a resource name are code page 437 characters, as on DOS: the
// report shows the bytes, the track's file name the characters.
TEST(WindowsFolder, NamesAreCodePage437) {
  TempFolder folder;
  const std::string archive = ArchiveBuilder().add("GMID", "\x82t\x9A\xE1", "MThd1").build();
  folder.write("ORVANTIS.LFD", archive);
  ProgramRun run = run_extractor(folder.path());
  EXPECT_EQ(run.standard_output,
            REPORT_HEAD + processing_line(1, "\x82t\x9A\xE1", 5) + skip_lines_from(2) + CLOSING_BANNER_LINE);
  EXPECT_EQ(run.exit_status, 0);
  const fs::path track = folder.path() / fs::path(L"\u00e9T\u00dc\u00df.MID");  // é, T, Ü, ß
  ASSERT_TRUE(fs::exists(track));
  std::ifstream in(track, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MThd1");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

// Runs `command_line` with a console of its own that has no window
// (CREATE_NO_WINDOW), in `folder` (the current one when empty), and waits
// 20 s at most: its exit status, or nothing when it did not start or had to
// be ended.
std::optional<DWORD> run_hidden(std::wstring command_line, const fs::path& folder = {}) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::wstring folder_name = folder.wstring();
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        folder_name.empty() ? nullptr : folder_name.c_str(), &startup, &process)) {
    return std::nullopt;
  }
  bool ended = ::WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
  if (!ended) ::TerminateProcess(process.hProcess, 137);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  if (!ended) return std::nullopt;
  return status;
}

// A run that nobody watches (started by the Task Scheduler, as a service, or
// with CREATE_NO_WINDOW as front-ends start tools) has a console without a
// window: after a run-time error it must end at once, not wait for a key.
TEST(WindowsFolder, RunWithAHiddenConsoleEndsWithoutPrompt) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "A.B", "MThd2").build());
  std::optional<DWORD> status = run_hidden(L"\"" + fs::path(extractor_path()).wstring() + L"\"", folder.path());
  ASSERT_TRUE(status.has_value()) << "the run did not start, or waited for a key that nobody can type";
  EXPECT_EQ(*status, 2u);
  EXPECT_EQ(folder.read("ONE.MID"), "MThd1");
}

// The 8.3 short name of `path`, which Windows also takes for it, as its
// folder lists it; "" where the volume makes no short names.
std::string short_name(const fs::path& path) {
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileW(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot find " + path.string());
  ::FindClose(search);
  return fs::path(entry.cAlternateFileName).string();
}

// A resource whose track name is the short name of a user's file must not
// cut that file, nor, where it has other names, remove its long one: only a
// folder entry of exactly the track's name is a track's file.
TEST(WindowsFolder, ShortNameOfAUsersFileIsNoTrack) {
  for (bool other_name : {false, true}) {
    SCOPED_TRACE(other_name ? "the user's file has a second name" : "the user's file has one name");
    TempFolder folder;
    folder.write("My Song Collection.mid", "the user's song");
    if (other_name) fs::create_hard_link(folder / "My Song Collection.mid", folder / "Backup.mid");
    const std::string alias = short_name(folder / "My Song Collection.mid");
    if (alias.empty()) GTEST_SKIP() << "the volume makes no short names";
    ASSERT_EQ(alias.size(), 12u);  // 8 name characters, ".MID"
    const std::string resource = alias.substr(0, 8);
    const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", resource, "MThd2").build();
    folder.write("ORVANTIS.LFD", archive);
    ProgramRun run = run_extractor(folder.path());
    EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, resource, 5) +
                                       error_lines("Path/File access error", "0001:0002"));
    EXPECT_EQ(run.exit_status, 2);
    Files expected{{"ORVANTIS.LFD", archive}, {"ONE.MID", "MThd1"}, {"My Song Collection.mid", "the user's song"}};
    if (other_name) expected["Backup.mid"] = "the user's song";
    EXPECT_EQ(folder.files(), expected);
  }
}

// Wine's name of the Unix path of `path`, where the program runs under Wine;
// "" elsewhere.
std::string unix_path(const fs::path& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) return "";
  char* name = to_unix(path.c_str());
  std::string unix_name = name == nullptr ? "" : name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return unix_name;
}

// Runs the Unix command `words` through Wine's start /unix and waits for it;
// false where that cannot be done (not under Wine).
bool run_unix(const std::vector<std::string>& words) {
  std::wstring command = L"start.exe /wait /unix";
  for (const std::string& word : words) command += L" " + fs::path(word).wstring();
  return run_hidden(command).has_value();
}

// Makes `link` a Unix symbolic link to `target` (Wine's CreateSymbolicLinkW
// makes none); false where that cannot be done.
bool point_unix_link(const fs::path& target, const fs::path& link) {
  std::string from = unix_path(target);
  std::string to = unix_path(link);
  if (from.empty() || to.empty() || !run_unix({"/bin/ln", "-sfn", from, to})) return false;
  // Each folder holds a MARK file with its own name: the link reaches the
  // target once its MARK reads the same.
  auto mark = [](const fs::path& folder) {
    std::ifstream in(folder / "MARK");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (int attempt = 0; attempt < 100 && mark(link) != mark(target); ++attempt) ::Sleep(20);
  return !mark(target).empty() && mark(link) == mark(target);
}

// Removes the Unix link `link` when it goes, before the folder that holds it
// is cleared: the C++ library would otherwise look through it.
struct UnixLinkRemoved {
  fs::path link;
  ~UnixLinkRemoved() {
    std::string name = unix_path(link);
    if (name.empty() || !run_unix({"/bin/rm", "-f", name})) return;
    // start /unix does not always wait for the command to end.
    for (int attempt = 0; attempt < 250 && fs::exists(link); ++attempt) ::Sleep(20);
  }
};

// A link or junction on the current folder's path that someone re-points
// during the run must not send later tracks into another folder: the run
// keeps to the folder it started in.
TEST(WindowsFolder, LinkOnTheFoldersPathRepointedDuringTheRun) {
  TempFolder root;
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  std::ofstream(root / "a" / "MARK") << "a";
  std::ofstream(root / "b" / "MARK") << "b";
  UnixLinkRemoved remove_link{root / "link"};
  if (!point_unix_link(root / "a", root / "link")) GTEST_SKIP() << "no Unix symbolic links through Wine here";
  const std::string archive = ArchiveBuilder().add("GMID", "FIRST", "MThd1").add("GMID", "SECOND", "MThd2").build();
  std::ofstream(root / "a" / "ORVANTIS.LFD", std::ios::binary) << archive;
  {
    CurrentFolder here(root / "link");
    RecordingPlatform system;
    bool repointed = false;
    system.before_call = [&](Call call, const std::string& name) {
      if (call != Call::STAT || name != "SECOND.MID" || repointed) return;
      repointed = point_unix_link(root / "b", root / "link");
    };
    EXPECT_EQ(run_to_end_in_process(system, [] { return walk_archive(); }), 0);
    EXPECT_TRUE(repointed);
  }
  EXPECT_TRUE(fs::exists(root / "a" / "FIRST.MID"));
  EXPECT_TRUE(fs::exists(root / "a" / "SECOND.MID")) << "the second track left the folder";
  EXPECT_FALSE(fs::exists(root / "b" / "SECOND.MID"));
}

}  // namespace
}  // namespace orvantis::testing

// What the test platforms share: standard output recorded, the end of the
// process turned into an exception, terminal and signal calls answered
// without a system, a limit on every transfer, and one plan of faults.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "extraction/track_export.hpp"
#include "platform/platform.hpp"
#include "platform/terminal_screen.hpp"

namespace orvantis::testing {

// Thrown where the process would end.
struct ProcessEnded {
  int status;
};

// Thrown when a run makes more platform calls than its budget allows.
struct CallBudgetExceeded {};

// The platform calls that the test platforms count and can make fail.
enum class Call {
  LIST_FOLDER,
  STAT,
  OPEN,
  CLOSE,
  UNLINK,
  FSTAT,
  PREAD,
  PWRITE,
  READ,
  WRITE,
  COPY_FILE_RANGE,
  FTRUNCATE,
  WAIT_FOR_KEY,
};

// The call's name, as the Platform names it ("open", "pread", ...).
std::string call_name(Call call);

// Which platform calls fail: counted from when the plan is made, the
// `occurrence`-th call `call` (any call when it is not given) and the
// `count` - 1 such calls after it fail with `error` (a code of `domain`), or
// with NOTHING_MOVED succeed without moving a byte.
struct FaultPlan {
  static constexpr std::int64_t ONCE = 1;
  static constexpr std::int64_t FROM_THEN_ON = std::numeric_limits<std::int64_t>::max();
  static constexpr int NOTHING_MOVED = -1;

  std::optional<Call> call;
  std::int64_t occurrence = 1;
  int error = 0;
  std::int64_t count = ONCE;
  ErrorDomain domain = ErrorDomain::ERRNO;
};

class TestPlatform : public Platform {
 public:
  // Everything written to standard output; such writes are not counted as
  // calls, since the program never looks at their result. A write takes at
  // most `standard_output_piece` bytes (0: all), and the next
  // `standard_output_interruptions` writes are cut short by a signal before
  // they move a byte.
  std::string standard_output;
  std::size_t standard_output_piece = 0;
  int standard_output_interruptions = 0;
  // Standard output is a terminal, with this environment; standard input is
  // one where `input_is_terminal` says so too.
  bool output_is_terminal = false;
  bool input_is_terminal = false;
  // Everything written to standard error, which is a terminal where
  // `error_is_terminal` says so.
  std::string standard_error;
  bool error_is_terminal = false;
  // Standard output's console was made for this run alone (Windows, started
  // from Explorer).
  bool console_of_own = false;
  std::map<std::string, std::string> variables;
  // Columns of the terminal on standard input, output and error; 0 for no
  // terminal.
  std::array<int, 3> terminal_widths{};
  // Standard output's console, when it is one drawn through calls; else a
  // terminal shows the report, as `variables` describe it.
  Screen* console = nullptr;
  // What a signal that ended the process now would write to standard output.
  std::string signal_exit_bytes;
  // The names of Windows' devices are taken for devices, as on Windows.
  bool windows_device_names = false;
  // At most this many bytes per transfer; 0 for no limit.
  std::size_t max_transfer = 0;
  // At most this many bytes per write and pwrite, reads taking more; 0 for
  // no further limit.
  std::size_t max_write = 0;
  // More calls than this throw CallBudgetExceeded; 0 for no limit.
  std::int64_t call_budget = 0;
  // Called before every counted call, with the file name it is given (""
  // for calls on a handle).
  std::function<void(Call call, const std::string& name)> before_call;
  // Every counted call, in order.
  std::vector<Call> trace;

  // Replaces the plan of faults.
  void fail(const FaultPlan& plan);
  // How often `call` was made.
  int calls_of(Call call) const;

  bool is_device_name(const std::string& name) override;
  // Counted only: the test platforms keep every byte.
  void make_sparse(int) override { ++sparse_files; }
  int sparse_files = 0;
  // As a POSIX system: letter case counts (unless `letter_case_ignored`
  // says otherwise, as of Windows' names, where a track is first made as a
  // new file only), and only the folder's listing tells a name from an alias...
  bool letter_case_ignored = false;
  bool names_ignore_letter_case() override { return letter_case_ignored; }
  // ...unless the system answers for the name itself, as Windows does: then
  // the entry of the name in any letter case, that the name is only another
  // file's alias (those of `alias_names`, in capitals), or that nothing
  // stands there.
  bool looks_up_names = false;
  std::set<std::string> alias_names;
  bool look_up(const std::string& name, EntryLookup& lookup) override;
  bool is_interactive(int handle) override {
    return (handle == 1 && output_is_terminal) || (handle == 0 && input_is_terminal) ||
           (handle == 2 && error_is_terminal);
  }
  bool console_is_own() override { return console_of_own; }
  // `console` where one is given, else the terminal driver on this platform.
  Screen* screen() override;
  int terminal_columns(int handle) override {
    return handle >= 0 && handle <= 2 ? terminal_widths[static_cast<std::size_t>(handle)] : 0;
  }
  std::vector<std::string> arguments(int argc, char* argv[]) override {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
  }
  // Paths of the command line: what each names (any other path is not
  // found, or refused as `refused_paths` says, with a code of either
  // numbering), how they are written, and every folder entered. A run here
  // stays in its folder: entering one is only noted.
  std::map<std::string, PathKind> path_kinds;
  std::map<std::string, SysResult> refused_paths;
  PathStyle style_of_paths = PathStyle::POSIX;
  std::vector<std::string> entered_folders;
  PathStyle path_style() override { return style_of_paths; }
  SysResult path_kind(const std::string& path, PathKind& kind) override {
    if (auto refused = refused_paths.find(path); refused != refused_paths.end()) return refused->second;
    auto found = path_kinds.find(path);
    if (found == path_kinds.end()) return SysResult{.error = ENOENT};
    kind = found->second;
    return {};
  }
  // A folder named in `refused_folders` is refused with that result (a code
  // of either numbering).
  std::map<std::string, SysResult> refused_folders;
  SysResult enter_folder(const std::string& path) override {
    if (auto refused = refused_folders.find(path); refused != refused_folders.end()) return refused->second;
    PathKind kind = PathKind::OTHER;
    if (path_kind(path, kind).failed() || kind != PathKind::FOLDER) return SysResult{.error = ENOTDIR};
    entered_folders.push_back(path);
    return {};
  }
  std::string environment(const char* name) override;
  void prepare_signals(const std::string&, int) override {}
  // Time passes at once, and is added up here.
  void sleep_milliseconds(int milliseconds) override { slept_milliseconds += milliseconds; }
  std::int64_t slept_milliseconds = 0;
  void keep_standard_handles_open() override {}
  // Each time the run settled its current folder, how many counted calls
  // had been made before.
  void settle_current_folder() override { folder_settled_after.push_back(trace.size()); }
  std::vector<std::size_t> folder_settled_after;
  void wait_for_key() override {
    ++counts_[Call::WAIT_FOR_KEY];
    if (interrupts_ignored) ++keys_awaited_with_interrupts_ignored;
  }
  void ignore_interrupts() override { interrupts_ignored = true; }
  void restore_interrupts() override { interrupts_ignored = false; }
  bool interrupts_ignored = false;  // Ctrl-C, from the run's start to its end
  int keys_awaited_with_interrupts_ignored = 0;  // so that Ctrl-C there is a key
  // Words (Platform::write_text) go out as the system of `style_of_paths`
  // writes them to a file or a pipe: as they are where its paths are
  // POSIX's, with CR LF where they are Windows' (the standard handles here
  // are no consoles). `words` gathers what went out so, on any handle.
  void write_text(int handle, std::string_view text) override;
  std::string words;
  void set_signal_exit_bytes(std::string_view bytes) override { signal_exit_bytes = bytes; }
  [[noreturn]] void exit(int status) override { throw ProcessEnded{status}; }

 protected:
  // Counts the call and gives the outcome that the plan gives it instead of
  // the system's: a failure, or a success that moved nothing.
  std::optional<SysResult> planned(Call call, const std::string& name = "");
  // Records a write to standard output.
  SysResult record_standard_output(const void* buffer, std::size_t count);
  std::size_t limited(std::size_t count) const;
  std::size_t limited_write(std::size_t count) const;

 private:
  // The terminal driver of the current run, which speaks to this platform:
  // a copy of the platform starts without one.
  struct TerminalOfRun {
    std::optional<TerminalScreen> screen;
    TerminalOfRun() = default;
    TerminalOfRun(const TerminalOfRun&) {}
    TerminalOfRun& operator=(const TerminalOfRun&) {
      screen.reset();
      return *this;
    }
  };

  TerminalOfRun terminal_;
  std::optional<FaultPlan> plan_;
  std::int64_t planned_calls_seen_ = 0;  // calls that match the plan, since it was made
  std::map<Call, int> counts_;
};

// Starts a run on `system`, calls `body` and gives the exit status that ended
// the run (a run-time error that `body` raises ends it), or nullopt when
// `body` came back (the files it left open are closed then, and a refused
// close ends the run as it would end any run).
std::optional<int> run_in_process(TestPlatform& system, const std::function<void()>& body);

// Starts a run on `system` and runs it to its end as the program does, with
// `walk` giving the exit status of its ordinary end: the status that ended
// the run.
int run_to_end_in_process(TestPlatform& system, const std::function<int()>& walk);

// Runs the whole extraction on `system`, searching in blocks of
// `search_block_size` bytes: the exit status that ended it.
int run_extraction(TestPlatform& system, std::int64_t search_block_size = DEFAULT_SEARCH_BLOCK_SIZE);

}  // namespace orvantis::testing

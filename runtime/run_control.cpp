// The run's beginning, its two ends and the error report.
#include "runtime/run_control.hpp"

#include <cstdlib>

#include "runtime/file_layer.hpp"
#include "runtime/messages.hpp"
#include "runtime/open_file_table.hpp"
#include "runtime/report_printer.hpp"

namespace orvantis {

namespace {

void append_hex4(std::string& text, std::uint16_t value) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) text += DIGITS[(value >> shift) & 0xF];
}

// Time between the end prompt and the moment from which a key counts.
constexpr int END_PROMPT_PAUSE_MILLISECONDS = 250;

// How the end prompt's words go out: as the report's bytes, on standard
// output after a run; as words of their own (Platform::write_text) under a
// refusal, which is no report.
enum class PromptWords { REPORT_BYTES, TEXT };

// After a run-time error, with a user at the terminal, and at every end in a
// console that goes away with the run (started from Explorer), so that the
// report can be read: every file is closed by now, and the prompt waits for
// one key typed after it appeared.
void end_prompt(Platform& system, int handle, PromptWords words) {
  auto say = [&](std::string_view text) {
    if (words == PromptWords::TEXT) {
      system.write_text(handle, text);
    } else {
      write_all(system, handle, text);
    }
  };
  say("\r\n");
  say(message_text(MESSAGE_END_PROMPT));
  system.sleep_milliseconds(END_PROMPT_PAUSE_MILLISECONDS);
  system.wait_for_key();
  say("\r\n");
}

// Shared by both ends: every file still open is closed, and a refused close
// writes its error's report and makes the end an error end. Since a close
// frees its number whatever the system says, each file is closed once.
[[noreturn]] void end_steps(bool run_time_error, int exit_status) {
  while (int file_number = any_open_file_number()) {
    if (std::optional<RunError> refused = try_close_file(file_number)) {
      write_all(platform(), 1, error_report(refused->error_number, refused->where));
      run_time_error = true;
    }
  }
  const ConsoleState& console = console_state();
  const bool user_at_console = console.stdin_is_console && !console.stdout_redirected;
  if (user_at_console && (run_time_error || console.console_is_own)) end_prompt(platform(), 1, PromptWords::REPORT_BYTES);
  finish_console();
  platform().restore_interrupts();
  platform().exit(run_time_error ? EXIT_RUN_ERROR : exit_status);
  std::abort();  // a platform's exit does not come back
}

}  // namespace

std::string error_report(int error_number, ErrorLocation where) {
  std::string report = "\r\n";
  report += message_text(error_message_number(error_number));
  report += message_text(MESSAGE_IN);
  report += message_text(MESSAGE_MODULE);
  report += MODULE_NAME;
  report += message_text(MESSAGE_AT_ADDRESS);
  append_hex4(report, where.segment);
  report += ':';
  append_hex4(report, where.offset);
  report += "\r\n";
  return report;
}

void begin_run(Platform& system) {
  use_platform(system);
  // A closed standard output must not let the archive become descriptor 1,
  // where the report would be written into it.
  system.keep_standard_handles_open();
  system.settle_current_folder();
  system.prepare_signals(error_report(ERROR_DIVISION_BY_ZERO, {}), EXIT_RUN_ERROR);
  init_console();
  system.ignore_interrupts();
}

int end_refused_command(Platform& system, std::string_view refusal) {
  system.write_text(2, refusal);
  if (system.console_is_own() && system.is_interactive(0) && system.is_interactive(2)) {
    // Ctrl-C at the prompt ends the wait as any key does, as it does at a
    // run's end: the system's own handling, which would end the process at
    // once (with status 0 on some systems), is off before the prompt shows.
    system.ignore_interrupts();
    end_prompt(system, 2, PromptWords::TEXT);
    system.restore_interrupts();
  }
  return EXIT_RUN_ERROR;
}

void run_until_end(const std::function<int()>& walk) {
  int exit_status = EXIT_COMPLETED;
  try {
    exit_status = walk();
  } catch (const RunError& error) {
    end_run_by_error(error);
  }
  end_run(exit_status);
}

void end_run(int exit_status) { end_steps(false, exit_status); }

void end_run_by_error(const RunError& error) {
  write_all(platform(), 1, error_report(error.error_number, error.where));
  end_steps(true, EXIT_RUN_ERROR);
}

}  // namespace orvantis

// Runs the built extractor on a pseudo-terminal, as a person at a terminal
// would: the test reads what reaches the screen and types keys.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <termios.h>

namespace orvantis::testing {

struct PtyOptions {
  std::map<std::string, std::string> environment = {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}};
  int columns = 80;
  bool stdin_from_null = false;  // standard input redirected, standard output on the terminal
  // Standard input and standard error on two more terminals of their own;
  // keys are typed on standard input's.
  bool separate_terminals = false;
  // Standard input the same terminal, opened for writing only: no key can
  // be read from it.
  bool stdin_write_only = false;
  // Standard output redirected to this file (a new one), standard input on
  // the terminal: `orvantis-extract > report.txt` typed at a terminal.
  std::filesystem::path stdout_file;
};

class PtySession {
 public:
  PtySession(const std::filesystem::path& folder, const PtyOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  int pid() const { return pid_; }
  // Everything that reached the terminal so far, exactly as the program
  // wrote it: the terminal processes no output.
  std::string screen_bytes() const;
  // Reads until the screen holds `text`; false after `timeout_ms`.
  bool read_until(const std::string& text, int timeout_ms = 10000);
  // Reads whatever arrives within `milliseconds`.
  void read_for(int milliseconds);
  // With separate terminals: what reached standard input's and standard
  // error's terminal.
  const std::string& input_terminal_bytes() const { return input_raw_; }
  const std::string& error_terminal_bytes() const { return error_raw_; }
  bool running();
  void type(const std::string& keys);
  // Closes the terminal's other side, as a closed terminal window does: the
  // run gets a hangup, and its writes to the terminal fail from then on.
  void hang_up();
  // Closes the other side of the controlling terminal only: with separate
  // terminals, standard input's, so that standard output's stays to show
  // what the hangup's handler writes.
  void hang_up_input();
  // Reads to the end and gives the exit status (128 + signal for a signal).
  int finish();
  // The settings of standard input's terminal as they are now.
  termios settings() const;

 private:
  void read_some(int timeout_ms);

  int pid_ = -1;
  int master_ = -1;        // standard output's terminal
  int input_master_ = -1;  // with separate terminals, standard input's ...
  int error_master_ = -1;  // ... and standard error's
  std::string raw_;
  std::string input_raw_;
  std::string error_raw_;
  int status_ = -1;
};

bool same_settings(const termios& a, const termios& b);

}  // namespace orvantis::testing

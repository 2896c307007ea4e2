// openpty, fork and exec, and the reading of the terminal's side.
#include "posix/support/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/program_runner.hpp"

namespace orvantis::testing {

// Starts the extractor as the leader of a new session whose controlling terminal is a
// pseudo-terminal, and keeps the terminal's other side for the test. What the program writes is
// gathered only while a reading method runs, in one buffer per terminal, and the searches look
// through the first of them. The exit status is taken once, by whichever call first sees the
// process ended, and kept for later calls.
PtySession::PtySession(const std::filesystem::path& folder, const PtyOptions& options) {
  int slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  // No output processing: the screen's bytes are exactly those the program
  // wrote, so that a bare LF is not made CR LF on its way.
  termios output{};
  if (::tcgetattr(slave, &output) != 0) throw std::runtime_error("tcgetattr");
  output.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (::tcsetattr(slave, TCSANOW, &output) != 0) throw std::runtime_error("tcsetattr");
  int input_slave = slave;
  int error_slave = slave;
  // These two keep the system's default output processing, unlike the first terminal, so a LF
  // written to them may be read back as CR LF.
  if (options.separate_terminals &&
      (::openpty(&input_master_, &input_slave, nullptr, nullptr, &size) != 0 ||
       ::openpty(&error_master_, &error_slave, nullptr, nullptr, &size) != 0)) {
    throw std::runtime_error("openpty");
  }
  std::string program = extractor_path();
  char input_name[256] = {};
  if (::ttyname_r(input_slave, input_name, sizeof input_name) != 0) throw std::runtime_error("ttyname_r");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  // setsid comes first because only a session leader without a terminal can take one as its
  // controlling terminal. Standard input's is taken, so closing its other side is what sends the
  // hangup.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(input_slave, TIOCSCTTY, 0);
    int input = options.stdin_from_null    ? ::open("/dev/null", O_RDONLY)
                : options.stdin_write_only ? ::open(input_name, O_WRONLY | O_NOCTTY)
                                           : input_slave;
    ::dup2(input, 0);
    ::dup2(options.stdout_file.empty() ? slave : ::open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
           1);
    ::dup2(error_slave, 2);
    // The run holds no terminal's other side: closing it hangs the terminal up.
    for (int master : {master_, input_master_, error_master_}) {
      if (master >= 0) ::close(master);
    }
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::clearenv();
    ::setenv("PATH", "/usr/bin:/bin", 1);
    // After clearenv the run sees PATH and these entries only, so the TERM or LANG of the machine
    // cannot change a result. An entry named PATH replaces the one set above.
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(program.c_str(), "orvantis-extract", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  // Without separate terminals both names stand for `slave`, which is already closed.
  if (options.separate_terminals) {
    ::close(input_slave);
    ::close(error_slave);
  }
}

PtySession::~PtySession() {
  // A process that has already ended is reaped by running() itself; one still alive is killed and
  // waited for here, so that no zombie stays behind.
  if (running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (input_master_ >= 0) ::close(input_master_);
  if (error_master_ >= 0) ::close(error_master_);
}

void PtySession::read_some(int timeout_ms) {
  // A terminal that was never opened or has been hung up has descriptor -1, which poll ignores.
  pollfd wait[3] = {{master_, POLLIN, 0}, {input_master_, POLLIN, 0}, {error_master_, POLLIN, 0}};
  if (::poll(wait, 3, timeout_ms) <= 0) return;
  std::string* targets[3] = {&raw_, &input_raw_, &error_raw_};
  for (int i = 0; i < 3; ++i) {
    if (wait[i].fd < 0 || (wait[i].revents & POLLIN) == 0) continue;
    char buffer[4096];
    ssize_t got = ::read(wait[i].fd, buffer, sizeof buffer);
    if (got > 0) targets[i]->append(buffer, static_cast<std::size_t>(got));
  }
}

std::string PtySession::screen_bytes() const { return raw_; }

// Searches everything read since the start, so a text that appeared earlier is found at once,
// without waiting for a second one.
bool PtySession::read_until(const std::string& text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (screen_bytes().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    read_some(50);
  }
  return true;
}

void PtySession::read_for(int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < deadline) read_some(20);
}

bool PtySession::running() {
  // A status already kept is answered without another waitpid, since a child can be reaped only
  // once.
  if (status_ >= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

void PtySession::type(const std::string& keys) {
  if (::write(input_master_ >= 0 ? input_master_ : master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) throw std::runtime_error("type");
}

void PtySession::hang_up() {
  ::close(master_);
  // The -1 keeps later polls and the destructor off a closed descriptor; what was read before
  // stays in the buffer.
  master_ = -1;
}

void PtySession::hang_up_input() {
  // With one terminal for everything, the controlling terminal is the screen's own.
  if (input_master_ < 0) {
    hang_up();
    return;
  }
  ::close(input_master_);
  input_master_ = -1;
}

// Reads while it waits, because a program that writes more than the terminal's buffer holds would
// block and never end.
int PtySession::finish() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (running() && std::chrono::steady_clock::now() < deadline) read_some(20);
  read_for(50);  // what is still in the terminal's buffer
  if (running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // No exit status or 128 + signal is negative, so -2 tells a run that had to be killed after 20
    // seconds.
    status_ = -2;
  }
  return status_;
}

termios PtySession::settings() const {
  termios now{};
  ::tcgetattr(input_master_ >= 0 ? input_master_ : master_, &now);
  return now;
}

// Compares the flags and control characters one by one; the line speeds are left out, and padding
// bytes cannot make equal settings differ.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace orvantis::testing

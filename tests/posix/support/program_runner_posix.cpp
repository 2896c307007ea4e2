// fork and exec of the extractor, with its output collected.
#include "support/program_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace orvantis::testing {

std::string extractor_path() { return ORVANTIS_EXTRACT_PATH; }

// Forks, lets the child set up its descriptors and become the program, then reads both pipes to
// their ends before it collects the exit status.
ProgramRun run_extractor(const std::filesystem::path& folder, const RunOptions& options) {
  if (!options.command_line_tail.empty()) throw std::logic_error("a command line of one text is Windows'");
  std::vector<std::string> words = options.wrapper;
  // Without a wrapper this is only argv[0], and the path is passed to execvp separately. A wrapper
  // starts the program by this word, so it must be the real path; after sh -c and its script it
  // becomes "$0".
  words.push_back(options.wrapper.empty()    ? "orvantis-extract"
                  : options.program.empty() ? ORVANTIS_EXTRACT_PATH
                                            : options.program);
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  // The pointers lead into the strings of words, which must not change from here on.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const char* program = options.wrapper.empty() ? ORVANTIS_EXTRACT_PATH : argv[0];
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the pipes' own descriptors out of the program; the copies dup2 makes for 1
  // and 2 do not inherit the flag.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (options.reader_gone) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    int nothing = ::open("/dev/null", O_RDONLY);
    if (::chdir(folder.c_str()) != 0 || nothing < 0) ::_exit(126);
    ::dup2(nothing, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    if (options.output_closed) ::close(1);
    // Comes last, so that it can close or replace the standard descriptors already in place.
    if (options.in_child) options.in_child();
    ::execvp(program, argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // Nothing is read and the time limit has not started until this returns, so output beyond a
  // pipe's capacity blocks the program meanwhile.
  if (options.while_running) options.while_running(child);

  ProgramRun run;
  pollfd streams[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* targets[2] = {&run.standard_output, &run.standard_error};
  int open_streams = options.reader_gone ? 1 : 2;
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  while (open_streams > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !run.timed_out) {
      // The streams close once the program is gone.
      ::kill(child, SIGKILL);
      run.timed_out = true;
    }
    // After the kill only the ends of the streams are awaited, without a limit; before it, at most
    // a second passes between looks at the deadline.
    int wait_ms = run.timed_out ? -1 : static_cast<int>(std::min<std::int64_t>(left.count(), 1000));
    if (::poll(streams, 2, wait_ms) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hangup without data counts as well: the read then gives 0 and closes the stream.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[65536];
      ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        targets[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(streams[i].fd);
        // poll passes over negative descriptors.
        streams[i].fd = -1;
        --open_streams;
      }
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A program killed at the time limit by SIGKILL, signal 9, gives 137.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string words_as_written(const std::string& words) { return words; }

PathStyle program_path_style() { return PathStyle::POSIX; }

}  // namespace orvantis::testing

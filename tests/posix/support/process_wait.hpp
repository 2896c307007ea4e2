// Waiting for a child process to reach a blocking call, through Linux's
// /proc/PID/wchan.
#pragma once

#include <string>
#include <vector>

namespace orvantis::testing {

// Waits until the process is blocked in a kernel function whose name holds
// one of `functions` (as /proc/PID/wchan shows it), for 20 seconds at most.
bool wait_until_blocked_in(int pid, const std::vector<std::string>& functions);

// The kernel functions in which a process waits in a read from a terminal: a
// held archive's bytes, or the end prompt's key.
inline const std::vector<std::string> TERMINAL_READ = {"wait_woken", "n_tty_read"};

}  // namespace orvantis::testing

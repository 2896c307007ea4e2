// Waiting for a process to block, as /proc/PID/wchan shows it.
#include "posix/support/process_wait.hpp"

#include <unistd.h>

#include <fstream>

namespace orvantis::testing {

bool wait_until_blocked_in(int pid, const std::vector<std::string>& functions) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string name;
    std::getline(wchan, name);
    for (const std::string& function : functions) {
      if (!name.empty() && name.find(function) != std::string::npos) return true;
    }
    ::usleep(10000);
  }
  return false;
}

}  // namespace orvantis::testing

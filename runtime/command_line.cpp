// The command line: --help, --version, or the folder or archive to run in.
#include "runtime/command_line.hpp"

namespace orvantis {

Command read_command_line(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Command{};
  if (arguments.size() > 1) return Command{Command::Kind::REFUSED, ""};
  const std::string& argument = arguments.front();
  if (argument == "--help") return Command{Command::Kind::HELP, ""};
  if (argument == "--version") return Command{Command::Kind::VERSION, ""};
  // An option of some other program's, or none at all.
  if (argument.empty() || argument.front() == '-') return Command{Command::Kind::REFUSED, ""};
  return Command{Command::Kind::RUN_AT, argument};
}

std::string refusal_text(const std::vector<std::string>& arguments) {
  std::string text = "orvantis-extract: ";
  if (arguments.size() > 1) {
    text += "one argument at the most";
  } else {
    text += "\"" + arguments.front() + "\" is neither --help, --version, a folder nor a file named orvantis.lfd";
  }
  return text + "; nothing was done.\n" + std::string(USAGE_LINE);
}

}  // namespace orvantis

// The command line: --help, --version, or the folder or archive to run in.
#include "command_line.hpp"

#include "extraction/run_files.hpp"
#include "platform/ascii_letters.hpp"
#include "platform/system_error.hpp"

namespace orvantis {

namespace {

bool is_separator(char byte, PathStyle style) {
  return byte == '/' || (style == PathStyle::WINDOWS && (byte == '\\' || byte == ':'));
}

// Whether `path` starts with a Windows share's root, \\server\share, and
// where the separator after it stands (or the path's end).
std::optional<std::size_t> share_root_end(std::string_view path) {
  auto slash = [](char byte) { return byte == '\\' || byte == '/'; };
  if (path.size() < 2 || !slash(path[0]) || !slash(path[1])) return std::nullopt;
  std::size_t server_end = 2;
  while (server_end < path.size() && !slash(path[server_end])) ++server_end;
  if (server_end == 2 || server_end == path.size()) return std::nullopt;
  std::size_t share_end = server_end + 1;
  while (share_end < path.size() && !slash(path[share_end])) ++share_end;
  if (share_end == server_end + 1) return std::nullopt;
  return share_end;
}

// A Windows path argument as it was typed: blanks at its end dropped, as
// Windows drops them from a path, and a quotation mark at its end, which
// stood for a backslash before the closing quotation mark, that backslash.
std::string typed_windows_path(std::string path) {
  path.erase(path.find_last_not_of(' ') + 1);
  if (!path.empty() && path.back() == '"') path.back() = '\\';
  return path;
}

// What the system's refusal of `result` says, after the path it concerns:
// the path "cannot be `done`" where it is found but refused.
std::string refused_because(const SysResult& result, const std::string& done) {
  switch (condition_of(result)) {
    case SystemCondition::FILE_NOT_FOUND:
    case SystemCondition::PATH_NOT_FOUND: return "was not found";
    case SystemCondition::ACCESS_DENIED: return "cannot be " + done + ": access is denied";
    case SystemCondition::NAME_TOO_LONG:
      return "is longer than the system takes (on Windows, turn on long paths or use a shorter folder)";
    case SystemCondition::NOT_READY: return "cannot be " + done + ": the drive or the share is not ready";
    default: return "cannot be " + done + " (the system refused it, error " + std::to_string(result.error) + ")";
  }
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string usage_line(PathStyle style) {
  const char* separator = style == PathStyle::WINDOWS ? "\\" : "/";
  return std::string("Usage: orvantis-extract [--help | --version | FOLDER | FOLDER") + separator + ARCHIVE_NAME + "]\n";
}

Command read_command_line(const std::vector<std::string>& arguments, PathStyle style) {
  if (arguments.empty()) return Command{};
  if (arguments.size() > 1) return Command{Command::Kind::REFUSED, ""};
  const std::string& argument = arguments.front();
  if (argument == "--help" || (style == PathStyle::WINDOWS && argument == "/?")) return Command{Command::Kind::HELP, ""};
  if (argument == "--version") return Command{Command::Kind::VERSION, ""};
  // An option of some other program's, or none at all.
  if (argument.empty() || argument.front() == '-') return Command{Command::Kind::REFUSED, ""};
  return Command{Command::Kind::RUN_AT, style == PathStyle::WINDOWS ? typed_windows_path(argument) : argument};
}

std::string refusal_text(const std::vector<std::string>& arguments, PathStyle style) {
  std::string text = "orvantis-extract: ";
  if (arguments.size() > 1) {
    text += "one argument at the most";
  } else {
    text += "\"" + arguments.front() + "\" is neither --help, --version, a folder nor a file named " + ARCHIVE_NAME;
  }
  return text + "; nothing was done.\n" + usage_line(style);
}

std::string refusal_text(const std::string& reason, PathStyle style) {
  return "orvantis-extract: " + reason + "; nothing was done.\n" + usage_line(style);
}

std::optional<std::string> archive_folder(std::string_view path, PathStyle style) {
  std::size_t end = path.size();
  while (end > 0 && !is_separator(path[end - 1], style)) --end;
  if (!is_in_any_case(path.substr(end), in_ascii_capitals(ARCHIVE_NAME))) return std::nullopt;
  if (end == 0) return std::string();  // the current folder's archive
  const std::string_view folder = path.substr(0, end - 1);
  // A root, a drive's root or current folder, and a share's root keep the
  // separator or colon that makes them one.
  if (folder.empty()) return std::string(path.substr(0, end));
  if (style == PathStyle::WINDOWS) {
    if (path[end - 1] == ':' || folder.back() == ':') return std::string(path.substr(0, end));
    if (share_root_end(path) == end - 1) return std::string(path.substr(0, end));
  }
  return std::string(folder);
}

std::string enter_run_folder(Platform& system, const std::string& path) {
  PathKind kind = PathKind::OTHER;
  if (SysResult looked = system.path_kind(path, kind); looked.failed()) return quoted(path) + " " + refused_because(looked, "reached");
  std::string folder = path;
  if (kind == PathKind::OTHER) {
    const std::optional<std::string> holder = archive_folder(path, system.path_style());
    if (!holder) return quoted(path) + " is neither a folder nor a file named " + ARCHIVE_NAME;
    if (holder->empty()) return "";  // the current folder's archive
    folder = *holder;
  }
  if (SysResult entered = system.enter_folder(folder); entered.failed()) {
    return "the folder " + quoted(folder) + " " + refused_because(entered, "entered");
  }
  return "";
}

}  // namespace orvantis

// The command line: --help, --version, or the folder or archive to run in.
#include "command_line.hpp"

#include "extraction/run_files.hpp"
#include "platform/ascii_letters.hpp"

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

}  // namespace

std::string usage_line() {
  return std::string("Usage: orvantis-extract [--help | --version | FOLDER | FOLDER/") + ARCHIVE_NAME + "]\n";
}

Command read_command_line(const std::vector<std::string>& arguments, PathStyle style) {
  if (arguments.empty()) return Command{};
  if (arguments.size() > 1) return Command{Command::Kind::REFUSED, ""};
  const std::string& argument = arguments.front();
  if (argument == "--help" || (style == PathStyle::WINDOWS && argument == "/?")) return Command{Command::Kind::HELP, ""};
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
    text += "\"" + arguments.front() + "\" is neither --help, --version, a folder nor a file named " + ARCHIVE_NAME;
  }
  return text + "; nothing was done.\n" + usage_line();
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

bool enter_run_folder(Platform& system, const std::string& path) {
  switch (system.path_kind(path)) {
    case PathKind::FOLDER: return system.enter_folder(path);
    case PathKind::OTHER: break;
    case PathKind::MISSING: return false;
  }
  const std::optional<std::string> folder = archive_folder(path, system.path_style());
  if (!folder) return false;
  return folder->empty() || system.enter_folder(*folder);
}

}  // namespace orvantis

// The path that a Windows run settles its current folder to: plain data,
// built on every system so that its rule is tried everywhere.
#pragma once

#include <cstddef>
#include <optional>

namespace orvantis {

// Paths longer than this need long paths enabled on the system.
constexpr std::size_t WINDOWS_MAX_PATH = 260;
// The longest name that a run opens in its folder: ORVANTIS.LFD, or a
// track's 8 characters and ".MID".
constexpr std::size_t LONGEST_RUN_NAME = 12;

// Whether `path` starts with the ASCII characters of `prefix`.
template <typename Text>
bool starts_with_ascii(const Text& path, const char* prefix) {
  std::size_t index = 0;
  for (; prefix[index] != '\0'; ++index) {
    if (index >= path.size() || path[index] != static_cast<typename Text::value_type>(prefix[index])) return false;
  }
  return true;
}

// The form of the full path `full` that the system's calls take past
// MAX_PATH: a share's \\server\share\... becomes \\?\UNC\server\share\...,
// a path already in that form stays as it is, and C:\... becomes \\?\C:\...
template <typename Text>
Text long_path_form(const Text& full) {
  auto text_of = [](const char* ascii) {
    Text text;
    for (; *ascii != '\0'; ++ascii) text += static_cast<typename Text::value_type>(*ascii);
    return text;
  };
  if (starts_with_ascii(full, "\\\\?\\")) return full;
  if (starts_with_ascii(full, "\\\\")) return text_of("\\\\?\\UNC\\") + full.substr(2);
  return text_of("\\\\?\\") + full;
}

// The current folder's final path, as GetFinalPathNameByHandleW gives it
// (\\?\C:\... or \\?\UNC\server\share\...), in the form the current folder
// takes, or nothing where the folder with a separator and a name of
// LONGEST_RUN_NAME characters would not fit within WINDOWS_MAX_PATH: a
// folder reached through a SUBST or mapped drive to shorten a deep path
// then stays as it was given, so that a run that works from there still
// does.
template <typename Text>
std::optional<Text> settled_folder_path(Text path) {
  if (starts_with_ascii(path, "\\\\?\\UNC\\")) {
    path = Text(1, static_cast<typename Text::value_type>('\\')) + path.substr(7);
  } else if (starts_with_ascii(path, "\\\\?\\")) {
    path = path.substr(4);
  }
  if (path.size() + 1 + LONGEST_RUN_NAME >= WINDOWS_MAX_PATH) return std::nullopt;
  return path;
}

// The path by which a run enters a folder where the system takes no long
// paths: `full`, the folder's full path, where it and a run's longest name
// fit within WINDOWS_MAX_PATH; else `short_path`, the folder's short path
// (where its volume makes short names; settled_folder_path's forms), where
// that fits; nothing where neither does. A folder of 247 to 258 characters
// can be entered by its full path, but no name of the run fits after it.
template <typename Text>
std::optional<Text> folder_path_to_enter(const Text& full, const std::optional<Text>& short_path) {
  auto fits = [](const Text& path) { return path.size() + 1 + LONGEST_RUN_NAME < WINDOWS_MAX_PATH; };
  if (fits(full)) return full;
  if (short_path) {
    if (std::optional<Text> settled = settled_folder_path(*short_path)) return settled;
  }
  return std::nullopt;
}

}  // namespace orvantis

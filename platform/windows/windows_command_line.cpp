// The Win32 platform's command line: the arguments as Windows gave them, what a path names and the
// folder entered, the environment.
#include "platform/windows/win32_platform.hpp"

#include "platform/windows/windows_filled_text.hpp"
#include "platform/windows/windows_folder_path.hpp"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace orvantis::win32 {

namespace {

std::string utf8_of(const wchar_t* wide) {
  const int units = static_cast<int>(std::wcslen(wide));
  if (units == 0) return "";
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, units, text.data(), length, nullptr, nullptr);
  return text;
}

std::wstring wide_of_utf8(const std::string& text) {
  if (text.empty()) return L"";
  const int bytes = static_cast<int>(text.size());
  int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, wide.data(), length);
  return wide;
}

// Whether the system takes paths longer than MAX_PATH: no on systems that
// cannot say.
bool long_paths_enabled(const Win32Calls& calls) {
  return calls.long_paths_enabled != nullptr && calls.long_paths_enabled() != 0;
}

// The full path of `path`, or nothing where the system cannot make it.
std::optional<std::wstring> full_path_of(const std::wstring& path) {
  const auto fill = [&](wchar_t* buffer, DWORD size) {
    return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  };
  return filled_text(fill, MAX_PATH);
}

// The short path of the full path `full`, asked for in its \\?\ form so
// that a path past MAX_PATH is taken; nothing where the volume makes no
// short names or the system cannot say.
std::optional<std::wstring> short_path_of(const Win32Calls& calls, const std::wstring& full) {
  const std::wstring asked = long_path_form(full);
  const auto fill = [&](wchar_t* buffer, DWORD size) { return calls.short_path_name(asked.c_str(), buffer, size); };
  return filled_text(fill, MAX_PATH);
}

}  // namespace

// The arguments as Windows gave them, in full Unicode: the narrow ones
// hold only what the ANSI code page can spell.
std::vector<std::string> Win32Platform::arguments(int argc, char* argv[]) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo startup{0};
  std::vector<std::string> texts;
  if (calls_.wide_main_arguments(&count, &wide, &environment, 0, &startup) != 0 || wide == nullptr) {
    texts.assign(argv + std::min(argc, 1), argv + argc);
  } else {
    for (int index = 1; index < count; ++index) texts.push_back(utf8_of(wide[index]));
  }
  return texts;
}

SysResult Win32Platform::path_kind(const std::string& path, PathKind& kind) {
  const std::wstring wide = wide_of_utf8(path);
  if (wide.empty()) return failure(ERROR_PATH_NOT_FOUND);
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::FOLDER : PathKind::OTHER;
  return {};
}

// Without long paths enabled, a folder too deep for the run's names is
// entered by its short path where its volume has short names
// (platform/windows/windows_folder_path.hpp); where none fits, the folder is
// refused as a name too long.
SysResult Win32Platform::enter_folder(const std::string& path) {
  std::wstring wide = wide_of_utf8(path);
  if (wide.empty()) return failure(ERROR_PATH_NOT_FOUND);
  if (!long_paths_enabled(calls_)) {
    const std::optional<std::wstring> full = full_path_of(wide);
    if (!full) return last_error();
    std::optional<std::wstring> chosen = folder_path_to_enter(*full, short_path_of(calls_, *full));
    if (!chosen) return failure(ERROR_FILENAME_EXCED_RANGE);
    wide = *chosen;
  }
  return ::SetCurrentDirectoryW(wide.c_str()) ? SysResult{} : last_error();
}

std::string Win32Platform::environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

}  // namespace orvantis::win32

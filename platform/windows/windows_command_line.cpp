// The Win32 platform's command line: the arguments as Windows gave them, what a path names and the
// folder entered, the environment.
#include "platform/windows/win32_platform.hpp"

#include "platform/windows/windows_folder_path.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace orvantis {

// The C library's own reading of the wide command line (msvcrt), as its
// wide start-up code calls it.
struct StartupInfo {
  int new_mode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                              StartupInfo* startup);

namespace win32 {

namespace {

std::string utf8_of(const wchar_t* wide) {
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return "";
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

std::wstring wide_of_utf8(const std::string& text) {
  int length = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 1) return L"";
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

// Whether the system takes paths longer than MAX_PATH (LongPathsEnabled, as
// ntdll's RtlAreLongPathsEnabled tells; no on systems without it).
bool long_paths_enabled() {
  using Call = BOOLEAN(WINAPI*)();
  static const Call call = call_of<Call>(L"ntdll.dll", "RtlAreLongPathsEnabled");
  return call != nullptr && call() != 0;
}

// The full path of `path`, or nothing where the system cannot make it.
std::optional<std::wstring> full_path_of(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return std::nullopt;
  full.resize(length);
  return full;
}

// The short path of the full path `full`, asked for in its \\?\ form so
// that a path past MAX_PATH is taken; nothing where the volume makes no
// short names or the system cannot say.
std::optional<std::wstring> short_path_of(const std::wstring& full) {
  const std::wstring asked = long_path_form(full);
  std::wstring short_form(MAX_PATH, L'\0');
  DWORD length = ::GetShortPathNameW(asked.c_str(), short_form.data(), static_cast<DWORD>(short_form.size()));
  if (length >= short_form.size()) {
    short_form.resize(length + 1);
    length = ::GetShortPathNameW(asked.c_str(), short_form.data(), static_cast<DWORD>(short_form.size()));
  }
  if (length == 0 || length >= short_form.size()) return std::nullopt;
  short_form.resize(length);
  return short_form;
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
  if (__wgetmainargs(&count, &wide, &environment, 0, &startup) != 0 || wide == nullptr) {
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
  if (!long_paths_enabled()) {
    const std::optional<std::wstring> full = full_path_of(wide);
    if (!full) return last_error();
    std::optional<std::wstring> chosen = folder_path_to_enter(*full, short_path_of(*full));
    if (!chosen) return failure(ERROR_FILENAME_EXCED_RANGE);
    wide = *chosen;
  }
  return ::SetCurrentDirectoryW(wide.c_str()) ? SysResult{} : last_error();
}

std::string Win32Platform::environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

}  // namespace win32

}  // namespace orvantis

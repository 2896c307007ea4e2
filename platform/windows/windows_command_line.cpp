// The Win32 platform's command line: the arguments as Windows gave them, what a path names and the
// folder entered, the environment.
#include "platform/windows/win32_platform.hpp"

#include <algorithm>
#include <cstdlib>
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

PathKind Win32Platform::path_kind(const std::string& path) {
  const std::wstring wide = wide_of_utf8(path);
  if (wide.empty()) return PathKind::MISSING;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::MISSING;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::FOLDER : PathKind::OTHER;
}

bool Win32Platform::enter_folder(const std::string& path) {
  const std::wstring wide = wide_of_utf8(path);
  return !wide.empty() && ::SetCurrentDirectoryW(wide.c_str()) != 0;
}

std::string Win32Platform::environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

}  // namespace win32

}  // namespace orvantis

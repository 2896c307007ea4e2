// CreateProcessW of the extractor, with its output collected in files.
#include <windows.h>

#include <stdexcept>

#include "support/program_runner.hpp"
#include "support/temp_folder.hpp"

namespace orvantis::testing {

namespace {

std::filesystem::path this_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("GetModuleFileNameW");
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

// One word of a command line, quoted as the C runtime reads it back.
std::wstring command_word(const std::wstring& word) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

HANDLE inheritable_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
  return file;
}

}  // namespace

// The program is built beside the tests' folder.
std::string extractor_path() { return (this_program().parent_path().parent_path() / "orvantis-extract.exe").string(); }

ProgramRun run_extractor(const std::filesystem::path& folder, const RunOptions& options) {
  if (!options.wrapper.empty() || options.in_child || options.while_running) {
    throw std::logic_error("wrappers and hooks in the child are POSIX's");
  }
  std::wstring program = std::filesystem::path(extractor_path()).wstring();
  std::wstring command_line = command_word(program);
  for (const std::string& argument : options.arguments) command_line += L" " + command_word(std::filesystem::path(argument).wstring());
  if (!options.command_line_tail.empty()) {
    command_line += L" " + std::filesystem::path(std::u8string(options.command_line_tail.begin(), options.command_line_tail.end())).wstring();
  }

  TempFolder streams;
  HANDLE input = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE output = nullptr;
  HANDLE error = inheritable_file(streams / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
  if (options.reader_gone) {
    HANDLE reader = nullptr;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(&reader, &output, &inherit, 0)) throw std::runtime_error("CreatePipe");
    ::CloseHandle(reader);
  } else if (!options.output_closed) {
    output = inheritable_file(streams / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  std::wstring folder_name = folder.wstring();
  // Windows refuses a start in a folder that is not there (error 267); Wine
  // starts the program in the Windows folder instead, where a case would look
  // at the wrong folder's files: the case fails here, as on Windows.
  const DWORD folder_attributes = ::GetFileAttributesW(folder_name.c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES || (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    for (HANDLE handle : {input, output, error}) {
      if (handle != nullptr) ::CloseHandle(handle);
    }
    throw std::runtime_error("the run's folder is not there to start in: " + folder.string());
  }
  // Wine now and then refuses a start with an internal error (1359) that a
  // second attempt does not meet; any other refusal fails the test at once.
  BOOL started = FALSE;
  DWORD start_error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, folder_name.c_str(), &startup, &process);
    start_error = started ? ERROR_SUCCESS : ::GetLastError();
    if (!started && start_error != ERROR_INTERNAL_ERROR) break;
  }
  for (HANDLE handle : {input, output, error}) {
    if (handle != nullptr) ::CloseHandle(handle);
  }
  if (!started) throw std::runtime_error("CreateProcessW: error " + std::to_string(start_error));

  ProgramRun run;
  auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(options.time_limit);
  if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 137);  // as a SIGKILL would leave it
    run.timed_out = true;
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  run.exit_status = static_cast<int>(status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  if (!options.reader_gone && !options.output_closed) run.standard_output = streams.read("stdout");
  run.standard_error = streams.read("stderr");
  return run;
}

std::string words_as_written(const std::string& words) {
  std::string written;
  for (char byte : words) written += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
  return written;
}

PathStyle program_path_style() { return PathStyle::WINDOWS; }

}  // namespace orvantis::testing

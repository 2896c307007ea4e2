// The web's system: the POSIX layer that emscripten gives, under node (the
// real files, through node's own calls) or in the page's worker (the archive
// read in place from the file the user chose, the tracks made in memory, a
// copy from the archive into a track noted as a piece of the archive rather
// than moved: web/worker.js keeps the pieces).
// That layer names files in UTF-8, so a name's bytes go through code page 437
// as on Windows: "\x80.MID" is "Ç.MID". Standard input is never taken for a
// terminal, so no run waits at an end prompt; standard output is one only
// where node's own standard output is a terminal, or where the page asks for
// a run drawn on its text screen.
#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page_437.hpp"
#include "platform/platform_wrapper.hpp"
#include "platform/posix/posix_platform.hpp"
#include "platform/terminal_screen.hpp"
#include "platform/web/page_screen.hpp"

namespace orvantis {

namespace {

// Whether node runs the program and `handle` is one of its terminals.
EM_JS(int, node_handle_is_terminal, (int handle), {
  if (typeof process !== "object" || typeof require !== "function") return 0;
  return require("tty").isatty(handle) ? 1 : 0;
});

// The value of the environment variable `name` where node runs the program:
// a UTF-8 text that the caller frees, or null where it is not set (or no node
// runs it: a page has no environment).
EM_JS(char*, node_environment, (const char* name), {
  if (typeof process !== "object" || !process.env) return 0;
  const value = process.env[UTF8ToString(name)];
  if (value === undefined) return 0;
  const size = lengthBytesUTF8(value) + 1;
  const text = _malloc(size);
  stringToUTF8(value, text, size);
  return text;
});

// Ctrl-C ignored where node runs the program, and again as it was.
EM_JS(void, node_ignore_interrupts, (), {
  if (typeof process !== "object" || typeof process.on !== "function") return;
  Module.ignoredInterrupt = Module.ignoredInterrupt || function () {};
  process.on("SIGINT", Module.ignoredInterrupt);
});

EM_JS(void, node_restore_interrupts, (), {
  if (typeof process !== "object" || !Module.ignoredInterrupt) return;
  process.removeListener("SIGINT", Module.ignoredInterrupt);
});

EM_JS(int, node_terminal_columns, (int handle), {
  if (typeof process !== "object" || typeof require !== "function") return 0;
  const stream = handle === 1 ? process.stdout : handle === 2 ? process.stderr : null;
  return stream && stream.isTTY && stream.columns ? stream.columns : 0;
});

// Where the page's worker runs the program: notes that `count` bytes of the
// archive from `from_offset` on are the bytes of the file `to` from
// `to_offset` on, and gives how many it noted (fewer where the archive ends
// first), or -1 where it cannot note them (not a copy from the chosen file
// into a file of the run's folder, or no page).
EM_JS(double, page_copy_piece, (int from, double from_offset, int to, double to_offset, double count), {
  if (!Module.copyPiece) return -1;
  return Module.copyPiece(from, from_offset, to, to_offset, count);
});

// Whether the page's worker runs the program, and keeps copied bytes as pieces.
EM_JS(int, page_keeps_pieces, (), { return Module.copyPiece ? 1 : 0; });

// Every read of the chosen file is a request to the browser that costs about
// as much as reading 200 KiB: the page searches in blocks that a header's read
// can bring along (web/worker.js reads a little ahead, and further where reads
// follow each other), rather than in the native program's 1 MiB.
constexpr std::int64_t PAGE_SEARCH_BLOCK_SIZE = 64 * 1024;

// The name the layer takes for the program's bytes.
std::string layer_name(const std::string& bytes) {
  std::string name;
  for (char byte : bytes) name += glyph_text(code_page_437_character(static_cast<unsigned char>(byte)), true);
  return name;
}

// The characters of a UTF-8 name, or nothing where it is no UTF-8 of
// characters below U+10000.
std::optional<std::u16string> characters_of(const std::string& utf8) {
  std::u16string characters;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
    if (length == 0 || at + length > utf8.size()) return std::nullopt;
    char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : (lead & 0x0Fu);
    for (std::size_t next = 1; next < length; ++next) {
      const auto part = static_cast<unsigned char>(utf8[at + next]);
      if ((part >> 6) != 0x2) return std::nullopt;
      code = (code << 6) | (part & 0x3Fu);
    }
    characters += static_cast<char16_t>(code);
    at += length;
  }
  return characters;
}

// The program's bytes for a name the layer lists. A name that code page 437
// cannot spell keeps a NUL in front, which no name the program asks for
// holds, so that it is never taken for one.
std::string program_name(const std::string& listed) {
  std::optional<std::u16string> characters = characters_of(listed);
  std::string bytes;
  if (characters) {
    for (char16_t character : *characters) {
      std::optional<unsigned char> byte = code_page_437_byte(character);
      if (!byte) break;
      bytes += static_cast<char>(*byte);
    }
    if (bytes.size() == characters->size()) return bytes;
  }
  return std::string(1, '\0') + listed;
}

PageScreen* page_screen = nullptr;  // where the page asked for a drawn run

// The POSIX platform on emscripten's layer, with the names, terminals,
// environment, Ctrl-C and copies of the web.
class WebPlatform final : public PlatformWrapper {
 public:
  WebPlatform() : PlatformWrapper(posix_) {}

  SysResult list_folder(std::vector<std::string>& names) override {
    SysResult listed = posix_.list_folder(names);
    for (std::string& name : names) name = program_name(name);
    return listed;
  }

  SysResult stat(const std::string& name, Links links, EntryStatus& status) override {
    return posix_.stat(layer_name(name), links, status);
  }

  // Node's open waits at a FIFO whatever the flags, so an entry that is no
  // file, folder or device (a FIFO, a socket) is refused before it is opened,
  // as the system refuses what it may not open.
  SysResult open(const std::string& name, const OpenRequest& request) override {
    const std::string layer = layer_name(name);
    EntryStatus status;
    const Links links = request.no_follow ? Links::NOT_FOLLOWED : Links::FOLLOWED;
    if (!posix_.stat(layer, links, status).failed() && status.kind == EntryKind::OTHER) {
      return SysResult{.error = EACCES};
    }
    return posix_.open(layer, request);
  }

  SysResult unlink(const std::string& name) override { return posix_.unlink(layer_name(name)); }

  // On a drawn run, what is written to standard output itself (the numbered
  // error's report) shows on the page's screen, as a terminal shows it.
  SysResult write(int handle, const void* buffer, std::size_t count) override {
    if (page_screen == nullptr || handle != 1) return posix_.write(handle, buffer, count);
    page_screen->type(std::string_view(static_cast<const char*>(buffer), count));
    return SysResult{.value = static_cast<std::int64_t>(count)};
  }

  // Words go out as POSIX writes them, through the write above.
  void write_text(int handle, std::string_view text) override { write_all(*this, handle, text); }

  SysResult copy_file_range(int from_handle, std::int64_t from_offset, int to_handle, std::int64_t to_offset,
                            std::size_t count) override {
    const double noted = page_copy_piece(from_handle, static_cast<double>(from_offset), to_handle,
                                         static_cast<double>(to_offset), static_cast<double>(count));
    if (noted < 0) return posix_.copy_file_range(from_handle, from_offset, to_handle, to_offset, count);
    return SysResult{.value = static_cast<std::int64_t>(noted)};
  }

  std::int64_t copy_alignment() override { return page_keeps_pieces() == 1 ? 1 : posix_.copy_alignment(); }

  std::int64_t search_block_size() override { return page_keeps_pieces() == 1 ? PAGE_SEARCH_BLOCK_SIZE : 0; }

  bool is_interactive(int handle) override {
    if (page_screen != nullptr) return handle == 1;
    return handle != 0 && node_handle_is_terminal(handle) == 1;
  }

  // A terminal's driver asks this platform for the environment, node's.
  Screen* screen() override {
    if (page_screen != nullptr) return page_screen;
    terminal_.emplace(*this);
    return &*terminal_;
  }

  int terminal_columns(int handle) override {
    if (page_screen != nullptr) return handle == 1 ? static_cast<int>(PageScreen::COLUMNS) : 0;
    return node_terminal_columns(handle);
  }

  // The layer's own environment is made up; node's is the real one.
  std::string environment(const char* name) override {
    char* value = node_environment(name);
    if (value == nullptr) return "";
    std::string text(value);
    std::free(value);
    return text;
  }

  // Node ends the process at Ctrl-C unless someone listens for it.
  void ignore_interrupts() override { node_ignore_interrupts(); }
  void restore_interrupts() override { node_restore_interrupts(); }

 private:
  PosixPlatform posix_;
  std::optional<TerminalScreen> terminal_;
};

}  // namespace

// The page's run that is drawn on the text screen: asked for before the run,
// and the screen's text read after it.
// Both stay past the run's end, which destroys the program's static objects.
extern "C" EMSCRIPTEN_KEEPALIVE void orvantis_draw_on_screen() {
  if (page_screen == nullptr) page_screen = new PageScreen;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* orvantis_screen_text() {
  static std::string* text = new std::string;
  *text = page_screen != nullptr ? page_screen->text() : "";
  return text->c_str();
}

Platform& system_platform() {
  static WebPlatform system;
  return system;
}

}  // namespace orvantis

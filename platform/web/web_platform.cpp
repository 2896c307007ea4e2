// The web's system: the POSIX layer that emscripten gives, under node (the
// real files, through node's own calls) or in the page's worker (the archive
// read in place from the file the user chose, the tracks made in memory).
// That layer names files in UTF-8, so a name's bytes go through code page 437
// as on Windows: "\x80.MID" is "Ç.MID". Standard input is never taken for a
// terminal, so no run waits at an end prompt; standard output is one only
// where node's own standard output is a terminal.
#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page_437.hpp"
#include "platform/posix/posix_platform.hpp"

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

class WebPlatform final : public PosixPlatform {
 public:
  SysResult list_folder(std::vector<std::string>& names) override {
    SysResult listed = PosixPlatform::list_folder(names);
    for (std::string& name : names) name = program_name(name);
    return listed;
  }

  SysResult stat(const std::string& name, Links links, EntryStatus& status) override {
    return PosixPlatform::stat(layer_name(name), links, status);
  }

  // Node's open waits at a FIFO whatever the flags, so an entry that is no
  // file, folder or device (a FIFO, a socket) is refused before it is opened,
  // as the system refuses what it may not open.
  SysResult open(const std::string& name, const OpenRequest& request) override {
    const std::string layer = layer_name(name);
    EntryStatus status;
    const Links links = request.no_follow ? Links::NOT_FOLLOWED : Links::FOLLOWED;
    if (!PosixPlatform::stat(layer, links, status).failed() && status.kind == EntryKind::OTHER) {
      return SysResult{0, EACCES};
    }
    return PosixPlatform::open(layer, request);
  }

  SysResult unlink(const std::string& name) override { return PosixPlatform::unlink(layer_name(name)); }

  bool is_interactive(int handle) override { return handle != 0 && node_handle_is_terminal(handle) == 1; }

  int terminal_columns(int handle) override { return node_terminal_columns(handle); }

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
};

}  // namespace

// The glyph that the text screen shows for a byte, for the page that shows
// the report as the screen would.
extern "C" EMSCRIPTEN_KEEPALIVE int orvantis_glyph(int byte) {
  return code_page_437_glyph(static_cast<unsigned char>(byte));
}

Platform& system_platform() {
  static WebPlatform system;
  return system;
}

}  // namespace orvantis

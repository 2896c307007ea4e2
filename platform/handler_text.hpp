// Text that a signal or exception handler writes as the process ends: kept
// in a fixed buffer, set before the handler may need it, so that the handler
// neither allocates nor takes a lock; and how the handler writes it whole.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace orvantis {

template <std::size_t CAPACITY>
class HandlerText {
 public:
  // Keeps the first CAPACITY bytes of `text`. A handler that runs meanwhile
  // sees the old text, none, or the new one, never a part of either.
  void set(std::string_view text) {
    length_ = 0;
    std::size_t length = std::min(text.size(), CAPACITY);
    std::memcpy(bytes_, text.data(), length);
    length_ = static_cast<std::sig_atomic_t>(length);
  }

  const char* data() const { return bytes_; }
  std::size_t size() const { return static_cast<std::size_t>(length_); }

 private:
  char bytes_[CAPACITY] = {};
  volatile std::sig_atomic_t length_ = 0;
};

// Writes the `length` bytes at `bytes` from a handler through
// `write_once(bytes, count)`, which answers how many bytes it wrote (more
// than none), 0 where it was interrupted before writing any and is to be
// asked again, or less than 0 where nothing more can be written: the rest is
// then dropped, as a handler can do nothing else.
template <typename WriteOnce>
void write_whole(const char* bytes, std::size_t length, WriteOnce write_once) {
  std::size_t done = 0;
  while (done < length) {
    const std::ptrdiff_t written = write_once(bytes + done, length - done);
    if (written < 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// The division error's report, with the exit status that follows it.
struct DivisionErrorEnd {
  HandlerText<256> report;
  int status = 0;
};

}  // namespace orvantis

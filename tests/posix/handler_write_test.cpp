// The signal handlers' write: every byte arrives through writes that take
// part of the bytes and writes that another signal cuts short.
#include <gtest/gtest.h>

#include <pthread.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/posix/posix_platform.hpp"

namespace orvantis::testing {
namespace {

extern "C" void interrupt_only(int) {}

struct Received {
  std::string bytes;
  int signals_sent = 0;
};

// Reads `from` to its end, `piece_size` bytes at a time at the most, sending
// the writing thread `writer` SIGUSR1 before each read while it still writes.
Received read_interrupting(int from, std::size_t piece_size, std::thread& writer, const std::atomic<bool>& writing) {
  Received received;
  std::string piece(piece_size, '\0');
  for (;;) {
    if (writing) {
      ::pthread_kill(writer.native_handle(), SIGUSR1);
      ++received.signals_sent;
    }
    ssize_t got = ::read(from, piece.data(), piece.size());
    if (got <= 0) break;
    received.bytes.append(piece, 0, static_cast<std::size_t>(got));
  }
  return received;
}

// A socket with small buffers, whose reader takes a little at a time, while
// the writing thread is sent signals whose handler, set without SA_RESTART,
// makes a blocked write give back what it wrote so far, or EINTR.
TEST(HandlerWrite, EveryByteThroughShortAndInterruptedWrites) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  int small = 4096;
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  struct sigaction interrupt {}, previous {};
  interrupt.sa_handler = interrupt_only;
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);

  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 251);
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    write_from_handler(ends[0], sent.data(), sent.size());
    ::shutdown(ends[0], SHUT_WR);
    writing = false;
  });
  const Received received = read_interrupting(ends[1], 1500, writer, writing);
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_GT(received.signals_sent, 100);
  EXPECT_EQ(received.bytes.size(), sent.size());
  EXPECT_TRUE(received.bytes == sent) << "the bytes arrived changed";
}

// A write that a signal cuts short after a single byte is no end: the rest
// follows. A pipe whose every slot holds a page less one byte takes one byte
// of a write of a page and one more at once, into its last page, then waits
// for room; a signal then ends that write with the one byte written.
TEST(HandlerWrite, WriteCutShortAfterOneByteGoesOn) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const int flags = ::fcntl(ends[1], F_GETFL);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK), 0);
  const std::string filler(page - 1, 'f');
  std::size_t held = 0;
  for (;;) {
    ssize_t written = ::write(ends[1], filler.data(), filler.size());
    if (written < 0) break;
    held += static_cast<std::size_t>(written);
  }
  ASSERT_EQ(errno, EAGAIN);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, flags), 0);
  struct sigaction interrupt {}, previous {};
  interrupt.sa_handler = interrupt_only;
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);

  std::string sent(page + 1, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    write_from_handler(ends[1], sent.data(), sent.size());
    ::close(ends[1]);
    writing = false;
  });
  // Signals while nothing is read: the first that finds the write waiting
  // cuts it short after its first byte, the later ones cut the writes after it.
  for (int i = 0; i < 50 && writing; ++i) {
    ::pthread_kill(writer.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const Received received = read_interrupting(ends[0], 4096, writer, writing);
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  ::close(ends[0]);
  ASSERT_EQ(received.bytes.size(), held + sent.size());
  EXPECT_TRUE(received.bytes.substr(held) == sent) << "the bytes arrived changed";
}

}  // namespace
}  // namespace orvantis::testing

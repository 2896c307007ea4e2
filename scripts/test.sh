#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the layer rule, the debug
# build, the AddressSanitizer and UndefinedBehaviorSanitizer build, the
# portable POSIX build (with GCC and libstdc++, then with clang and libc++),
# the builds for i386, s390x (big-endian) and armhf (the last two under
# qemu-user), and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== layer rule: system headers and system checks only in platform/ and tests/ posix/ and windows/"
! grep -rnE --include='*.cpp' --include='*.hpp' '^\s*#\s*(include\s*<(windows|winbase|io|unistd|fcntl|dirent|termios|signal|poll|pty|iconv|pwd|grp|sys/[a-z_]+)\.h>|(el)?if.*\b(_WIN32|_WIN64|__linux__|__APPLE__|__unix__|__FreeBSD__|__MINGW32__|_MSC_VER)\b)' main.cpp extraction runtime platform tests tools fuzz | grep -vE '^(platform|tests)/(posix|windows)/' || { echo "test: the layer rule is broken (platform/platform.hpp)" >&2; exit 1; }
scripts/setup.sh --tests --windows --cross --libcxx
jobs="$(nproc)"
for preset in debug sanitize portable portable-libcxx i386 s390x armhf; do
  echo "== $preset build"
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$jobs"
done
echo "== windows build, under Wine"
scripts/build.sh windows
ctest --preset windows -j "$jobs"

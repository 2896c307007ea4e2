#!/usr/bin/env bash
# install_test.sh BUILD_DIR [EMULATOR...]: stages an install with DESTDIR and
# checks that the program and the manual page land in their folders, that
# the manual page renders without warnings and lists every run-time error of
# the message table under DIAGNOSTICS; the installed program runs through
# EMULATOR where one is given (a build for another processor).
set -euo pipefail
build="$1"
shift
emulator=("$@")
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

# The manual page renders cleanly.
warnings="$(groff -man -ww -z "$source_dir/man/orvantis-extract.1" 2>&1)"
[ -z "$warnings" ] || fail "groff warns: $warnings"

# DIAGNOSTICS names every run-time error of the message table, with its text.
diagnostics="$(sed -n '/^\.SH DIAGNOSTICS/,/^\.SH /p' "$source_dir/man/orvantis-extract.1")"
errors="$(sed -n 's/^constexpr int ERROR_[A-Z_]* = \([0-9]*\);$/\1/p' "$source_dir/runtime/messages.hpp")"
[ -n "$errors" ] || fail "no error numbers found in runtime/messages.hpp"
for error in $errors; do
  grep -qE "^\.BR? \"$error [A-Z]" <<<"$diagnostics" || fail "DIAGNOSTICS has no entry for error $error"
done

# A staged install puts the program and the manual page in their folders.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
[ -x "$work/stage/usr/bin/orvantis-extract" ] || fail "no program in the staged install"
[ -f "$work/stage/usr/share/man/man1/orvantis-extract.1.gz" ] || fail "no manual page in the staged install"
zcat "$work/stage/usr/share/man/man1/orvantis-extract.1.gz" | cmp -s - "$source_dir/man/orvantis-extract.1" ||
  fail "the installed manual page differs from the source"
"${emulator[@]}" "$work/stage/usr/bin/orvantis-extract" --version | grep -q '^orvantis-extract 1.0$' || fail "the installed program does not answer --version"
echo "install test: the program and its manual page install, and the page renders cleanly"

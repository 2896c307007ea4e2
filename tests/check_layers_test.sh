#!/usr/bin/env bash
# The layer check passes on this tree and fails on copies of it that each
# break the rule once: a system header or a check of the system in runtime/,
# includes that run upward or sideways.
set -euo pipefail
source_root="$(cd "$(dirname "$0")/.." && pwd)"
check="$source_root/scripts/check-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$check" "$source_root" || { echo "FAIL: the layer check refuses this tree" >&2; exit 1; }

failures=0
# expect_refused NAME FILE LINE: a copy of the tree with LINE added to FILE must fail the check.
expect_refused() {
  local name="$1" file="$2" line="$3" tree="$work/$1"
  mkdir -p "$tree"
  cp -r "$source_root"/{main.cpp,command_line.hpp,command_line.cpp,extraction,runtime,platform,tests,tools,fuzz} "$tree"
  printf '%s\n' "$line" >>"$tree/$file"
  if "$check" "$tree" 2>"$work/$name.err"; then
    echo "FAIL: $name: the check passes with '$line' in $file" >&2
    failures=$((failures + 1))
  elif ! grep -qF "$file" "$work/$name.err"; then
    echo "FAIL: $name: the check does not name $file:" >&2
    cat "$work/$name.err" >&2
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

expect_refused runtime_system_header runtime/run_control.cpp '#include <unistd.h>'
expect_refused runtime_system_check runtime/report_printer.cpp '#ifdef _WIN32'
expect_refused extraction_system_header extraction/archive_walk.cpp '#include <windows.h>'
expect_refused command_line_system_header command_line.cpp '#include <sys/stat.h>'
expect_refused runtime_includes_command_line runtime/run_control.cpp '#include "command_line.hpp"'
expect_refused portable_rule_system_header platform/windows/windows_error_table.cpp '#include <windows.h>'
expect_refused portable_rule_system_check platform/web/page_screen.cpp '#ifdef __EMSCRIPTEN__'
expect_refused shared_test_system_header tests/archive_walk_test.cpp '#include <sys/stat.h>'
expect_refused runtime_includes_extraction runtime/file_layer.cpp '#include "extraction/track_export.hpp"'
expect_refused platform_includes_runtime platform/platform.cpp '#include "runtime/messages.hpp"'
expect_refused posix_platform_includes_runtime platform/posix/posix_platform.cpp '#include "runtime/run_control.hpp"'
expect_refused extraction_includes_platform extraction/track_export.cpp '#include "platform/platform.hpp"'
expect_refused include_without_its_layer runtime/messages.cpp '#include "messages.hpp"'

[ "$failures" -eq 0 ]

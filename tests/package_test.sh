#!/usr/bin/env bash
# package_test.sh BUILD_DIR SAMPLE_TOOL: stages an install with DESTDIR, builds
# the Debian package, unpacks it and runs the packaged program on the sample
# archive; checks the manual page renders without warnings.
set -euo pipefail
build="$1"
sample_tool="$2"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# The manual page renders cleanly.
warnings="$(groff -man -ww -z "$source_dir/man/orvantis-extract.1" 2>&1)"
[ -z "$warnings" ] || fail "groff warns: $warnings"

# A staged install puts the program and the manual page in their folders.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
[ -x "$work/stage/usr/bin/orvantis-extract" ] || fail "no program in the staged install"
[ -f "$work/stage/usr/share/man/man1/orvantis-extract.1.gz" ] || fail "no manual page in the staged install"
zcat "$work/stage/usr/share/man/man1/orvantis-extract.1.gz" | cmp -s - "$source_dir/man/orvantis-extract.1" ||
  fail "the installed manual page differs from the source"

# The Debian package.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb="$(ls "$work"/package/*.deb)"
[ "$(dpkg-deb -f "$deb" Package)" = orvantis-extract ] || fail "wrong package name"
listing="$(dpkg-deb -c "$deb")"
grep -q './usr/bin/orvantis-extract$' <<<"$listing" || fail "the package has no program"
grep -q './usr/share/man/man1/orvantis-extract.1.gz$' <<<"$listing" || fail "the package has no manual page"
dpkg-deb -x "$deb" "$work/unpacked"

# The packaged program extracts the sample archive.
"$sample_tool" "$work/run" >/dev/null
(cd "$work/run" && "$work/unpacked/usr/bin/orvantis-extract" >"$work/report.txt") || fail "the packaged program failed"
grep -q "ORVANTIS Extractor v1.0" "$work/report.txt" || fail "no closing banner"
for tune in "$work"/run/tunes/*.MID; do
  cmp -s "$tune" "$work/run/$(basename "$tune")" || fail "$(basename "$tune") differs from its tune"
done
echo "package test: $(basename "$deb") installs, unpacks and extracts the sample archive"

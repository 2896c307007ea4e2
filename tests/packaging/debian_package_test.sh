#!/usr/bin/env bash
# debian_package_test.sh SAMPLE_TOOL: builds the Debian package with
# scripts/package.sh twice, from copies of the source in two folders, and
# checks that the two builds are byte-identical; that lintian finds no error
# or warning and hardening-check no missing protection; what the package
# holds; and that the packaged program answers --help and --version in an
# empty folder without touching it, and extracts the sample archive. Then a
# cross build for armhf: lintian-clean, and its program (under qemu-user)
# extracts the sample archive too.
set -euo pipefail
sample_tool="$1"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
# Kept where the two builds differ, to be looked at.
keep_work=false
trap '[ "$keep_work" = true ] || rm -rf "$work"' EXIT
fail() { echo "debian package test: $*" >&2; exit 1; }
# What the builds and lintian leave in the temporary folder goes with the rest.
mkdir "$work/tmp"
export TMPDIR="$work/tmp"

# A copy of the source as a checkout holds it, without build output.
copy_source() {
  mkdir -p "$1"
  if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
      xargs -0 cp --parents -t "$1")
  else
    tar -C "$source_dir" --exclude=./build --exclude='./obj-*' -cf - . | tar -C "$1" -xf -
  fi
}

# Two builds of the same source in different folders, with the same date.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)"
export SOURCE_DATE_EPOCH
for side in one another-folder; do
  copy_source "$work/$side/orvantis-extract"
  (cd "$work/$side/orvantis-extract" && scripts/package.sh) >"$work/$side.log" 2>&1 ||
    { cat "$work/$side.log"; fail "the package does not build in $side"; }
done
version="$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)"
architecture="$(dpkg --print-architecture)"
deb="$work/one/orvantis-extract_${version}_${architecture}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") beside the source folder"
for built in "$work"/one/*.deb; do
  other="$work/another-folder/$(basename "$built")"
  if ! cmp -s "$built" "$other"; then
    keep_work=true
    dpkg-deb -R "$built" "$work/difference/one"
    dpkg-deb -R "$other" "$work/difference/another-folder"
    diff -r "$work/difference/one" "$work/difference/another-folder" >&2 || true
    fail "$(basename "$built") differs between the two builds (both kept in $work)"
  fi
done
echo "reproducible: $(cd "$work/one" && ls -- *.deb | tr '\n' ' ')are byte-identical in both folders"

# lintian: no error, no warning.
if ! lintian_output="$(lintian --fail-on error,warning "$deb" 2>&1)"; then
  echo "$lintian_output"
  fail "lintian finds errors or warnings"
fi
tags="$(grep -E '^[A-Z]: ' <<<"$lintian_output" || true)"
echo "lintian $(lintian --version | cut -d' ' -f2): ${tags:-no tags at all}"

# What the package holds: the program, stripped; the manual page; the
# copyright file and the changelog.
dpkg-deb -x "$deb" "$work/unpacked"
program="$work/unpacked/usr/bin/orvantis-extract"
for file in usr/bin/orvantis-extract usr/share/man/man1/orvantis-extract.1.gz \
  usr/share/doc/orvantis-extract/copyright usr/share/doc/orvantis-extract/changelog.gz; do
  [ -f "$work/unpacked/$file" ] || fail "the package has no $file"
done
if readelf -S "$program" | grep -qE '\.(symtab|debug_info)'; then fail "the program is not stripped"; fi
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$work/unpacked/usr/share/doc/orvantis-extract/copyright" || fail "the copyright file is not machine-readable"

# hardening-check: every protection present. Where the C library's own start
# files carry no control-flow marking (Debian 12), the linker cannot give the
# program one, whatever it was compiled with; the compile options recorded in
# the debug symbols show what each part of the program was built with.
hardening_options=()
start_files="$(gcc -print-file-name=Scrt1.o)"
if [ "$architecture" = amd64 ] && ! readelf -n "$start_files" | grep -q 'x86 feature: IBT, SHSTK'; then
  hardening_options+=(--nocfprotection)
  echo "hardening-check: $start_files has no IBT/SHSTK marking, so no program linked here can have it"
fi
hardening-check "${hardening_options[@]}" "$program" || fail "hardening-check finds a protection missing"
dpkg-deb -x "$work/one/orvantis-extract-dbgsym_${version}_${architecture}.deb" "$work/symbols"
producers="$(find "$work/symbols" -name '*.debug' -exec readelf --debug-dump=info {} + 2>/dev/null | grep -a 'DW_AT_producer' | sort -u)"
[ -n "$producers" ] || fail "no compile options in the debug symbols"
required=(-fstack-protector-strong -fstack-clash-protection)
[ "$architecture" = amd64 ] && required+=(-fcf-protection)
for option in "${required[@]}"; do
  if grep -v -q -e "$option" <<<"$producers"; then fail "a part of the program was compiled without $option"; fi
done
echo "compile options of every part: ${required[*]}"

# --help and --version touch nothing, not even in an empty folder.
mkdir "$work/empty"
(cd "$work/empty" && "$program" --help) | grep -q '^Usage: orvantis-extract' || fail "no usage text for --help"
[ "$(cd "$work/empty" && "$program" --version)" = "orvantis-extract $version" ] || fail "wrong --version"
[ -z "$(ls -A "$work/empty")" ] || fail "--help or --version left a file behind"

# The packaged program extracts the sample archive.
"$sample_tool" "$work/run" >/dev/null
(cd "$work/run" && "$program" >"$work/report.txt") || fail "the packaged program failed on the sample archive"
grep -q "ORVANTIS Extractor v1.0" "$work/report.txt" || fail "no closing banner"
for tune in "$work"/run/tunes/*.MID; do
  cmp -s "$tune" "$work/run/$(basename "$tune")" || fail "$(basename "$tune") differs from its tune"
done
echo "debian package test: $(basename "$deb") is lintian-clean, hardened, reproducible and extracts the sample archive"

# A cross build for a foreign architecture, 32-bit ARM.
copy_source "$work/armhf/orvantis-extract"
(cd "$work/armhf/orvantis-extract" && scripts/package.sh --host-arch armhf) >"$work/armhf.log" 2>&1 ||
  { cat "$work/armhf.log"; fail "the package does not cross-build for armhf"; }
foreign_deb="$work/armhf/orvantis-extract_${version}_armhf.deb"
[ -f "$foreign_deb" ] || fail "no $(basename "$foreign_deb") beside the source folder"
if ! lintian_output="$(lintian --fail-on error,warning "$foreign_deb" 2>&1)"; then
  echo "$lintian_output"
  fail "lintian finds errors or warnings in the armhf package"
fi
dpkg-deb -x "$foreign_deb" "$work/armhf-unpacked"
"$sample_tool" "$work/armhf-run" >/dev/null
(cd "$work/armhf-run" && qemu-arm -L /usr/arm-linux-gnueabihf "$work/armhf-unpacked/usr/bin/orvantis-extract" \
  >"$work/armhf-report.txt") || fail "the armhf program failed on the sample archive"
cmp -s "$work/report.txt" "$work/armhf-report.txt" || fail "the armhf program's report differs"
for tune in "$work"/armhf-run/tunes/*.MID; do
  cmp -s "$tune" "$work/armhf-run/$(basename "$tune")" || fail "armhf: $(basename "$tune") differs from its tune"
done
echo "debian package test: $(basename "$foreign_deb") cross-builds lintian-clean and extracts the sample archive under qemu-arm"

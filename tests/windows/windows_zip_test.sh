#!/usr/bin/env bash
# windows_zip_test.sh BUILD_DIR SAMPLE_MAKER: makes the Windows zip with cpack
# and checks it: the program, the readme for Windows, the licence and the
# manual as text (CR LF, every message on one line, the Windows examples:
# .\ in PowerShell, its versions' redirection, Smart App Control, Extract
# All, Controlled folder access), a
# program that needs no DLL beyond Windows' own, has ASLR and DEP, its
# manifest (long paths, run as the invoker) and its version resource, carries
# no debugging sections (its symbols stay in the build beside it), and runs
# (under Wine) on the sample archive.
set -euo pipefail
build="$1"
sample_maker="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "windows zip test: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP >/dev/null)
zip_file="$build/package/orvantis-extract-1.0-windows-x86_64.zip"
[ -f "$zip_file" ] || fail "no zip at $zip_file"
python3 - "$zip_file" "$work/unpacked" <<'PY' || fail "the zip does not hold what it should"
import sys, zipfile
names = sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))
assert names == ["LICENSE.txt", "README.txt", "orvantis-extract.exe", "orvantis-extract.txt"], names
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])
PY
program="$(find "$work/unpacked" -name orvantis-extract.exe)"
manual="$(dirname "$program")/orvantis-extract.txt"
grep -q "^NAME" "$manual" || fail "the manual text has no NAME section"
! grep -q $'\b' "$manual" || fail "the manual text holds overstrikes"
for text in "$manual" "$(dirname "$program")/README.txt" "$(dirname "$program")/LICENSE.txt"; do
  [ "$(grep -c $'\r$' "$text")" -eq "$(wc -l < "$text")" ] || fail "the lines of $(basename "$text") do not end in CR LF"
done
grep -q "Permission is hereby granted" "$(dirname "$program")/LICENSE.txt" || fail "LICENSE.txt holds no licence"
grep -q "Drop ORVANTIS.LFD" "$(dirname "$program")/README.txt" || fail "README.txt is not the readme for Windows"
for words in "SmartScreen" "Run anyway" "Program Files" "backslash before the closing" "Extract All" \
  "creates an empty ORVANTIS.LFD" "Smart App Control" '.\orvantis-extract "C:\Games\Orvantis"' \
  "Edit environment variables for your account" "Controlled folder access" "PowerShell 7.4 and later" \
  "PowerShell 7.0 to 7.3" 'cmd /c "orvantis-extract > report.txt"' "-RedirectStandardOutput report.txt"; do
  tr -d '\r' < "$(dirname "$program")/README.txt" | tr '\n' ' ' | tr -s ' ' | grep -qF -- "$words" ||
    fail "README.txt says nothing of \"$words\""
done
# The manual's examples are Windows' own.
for words in "%ERRORLEVEL%" "\$LASTEXITCODE" "C:\\Games\\Orvantis" "LICENSE.txt" ".\\orvantis-extract" \
  "PowerShell 7.4 and later" "-RedirectStandardOutput" "Controlled folder access" "FOLDER\\orvantis.lfd"; do
  tr -d '\r' < "$manual" | tr '\n' ' ' | tr -s ' ' | grep -qF -- "$words" || fail "the manual text has no \"$words\""
done
for words in "~/games" "case \$?" "timidity" "/usr/share/doc"; do
  ! grep -qF "$words" "$manual" || fail "the manual text still has the Linux \"$words\""
done
# A search for any message finds it: no hyphenated line ends, no message
# broken across lines.
! grep -q '[a-z]-'$'\r''$' "$manual" || fail "the manual text hyphenates words at its line ends"
for message in "Invalid .LFD file signature, so there." "Improper directory length, so there." \
  "Hit any key to return to system" "Path/File access error" "Device I/O error" "Disk-media error"; do
  grep -qF "$message" "$manual" || fail "the manual text does not hold \"$message\" on one line"
done

dlls="$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')"
[ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || fail "the program needs DLLs beyond Windows' own: $dlls"
characteristics="$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^DllCharacteristics\s*//p')"
(( (16#$characteristics & 0x0140) == 0x0140 )) || fail "no ASLR or DEP (DllCharacteristics $characteristics)"
! x86_64-w64-mingw32-objdump -h "$program" | grep -q ' \.debug' || fail "the zipped program carries debugging sections"
[ -s "$build/orvantis-extract.exe.debug" ] || fail "the program's symbols are not kept beside it in the build"
version="$(strings -el -n 3 "$program")"
for field in "ProductName" "ProductVersion" "FileDescription" "FileVersion"; do
  grep -A1 -x "$field" <<<"$version" | tail -n 1 | grep -q . || fail "the version resource has no $field"
done
grep -A1 -x "ProductVersion" <<<"$version" | tail -n 1 | grep -qx "1.0" || fail "the version resource does not say 1.0"
manifest="$(strings "$program" | sed -n '/<assembly/,/<\/assembly>/p')"
grep -q '<ws2:longPathAware>true</ws2:longPathAware>' <<<"$manifest" || fail "no long-path manifest in the program"
grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$manifest" || fail "the manifest does not run the program as its invoker"

mkdir "$work/run"
(cd "$work/run" && wine "$sample_maker" . >/dev/null && wine "$program" > "$work/report") ||
  fail "the zipped program did not complete its run"
tail -n 1 "$work/report" | grep -q "^ORVANTIS Extractor v1.0" || fail "no closing banner"
[ "$(ls "$work/run"/*.MID | wc -l)" -eq 4 ] || fail "not four tracks from the sample archive"
echo "windows zip test: $(basename "$zip_file") holds the program, the README and the manual, and the program runs"

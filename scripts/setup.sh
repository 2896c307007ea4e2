#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it is missing.
set -euo pipefail

# setup.sh [--tests] [--fuzz] [--package] [--windows]: --tests adds what the
# test suite reads MIDI files and manual pages with, and checks packages with;
# --fuzz adds clang and its libFuzzer runtime; --package adds Debian's
# packaging tools; --windows adds the mingw-w64 cross compiler, GoogleTest's
# sources and Wine, to build and test the Windows program.
packages=(cmake ninja-build g++ libgtest-dev)
for option in "$@"; do
  case "$option" in
    --tests) packages+=(python3 python3-mido midicsv groff-base gzip debhelper dpkg-dev lintian devscripts) ;;
    --package) packages+=(debhelper dpkg-dev gzip) ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;
    --windows) packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64 groff-base python3) ;;
    *) echo "setup: unknown option $option" >&2; exit 2 ;;
  esac
done
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it is missing.
set -euo pipefail

# setup.sh [--tests] [--fuzz] [--package] [--windows] [--cross] [--libcxx] [--web]:
# --tests adds what the test suite reads MIDI files and manual pages with, and
# checks packages with; --fuzz adds clang and its libFuzzer runtime;
# --package adds Debian's packaging tools; --windows adds the mingw-w64 cross
# compiler, GoogleTest's sources and Wine, to build and test the Windows
# program; --cross adds Debian's cross compilers for i386, s390x and armhf,
# qemu-user and GoogleTest's sources; --libcxx adds clang and libc++;
# --web adds Debian's emscripten, node, esbuild and the General MIDI sound bank
# (fluidr3mono-gm-soundfont), and for the page's test Chromium,
# ChromeDriver and Selenium's client, then the page's pinned JavaScript
# libraries (web/package-lock.json) with npm;
# --foreign-arch=ARCH makes ARCH (armhf, s390x...) a foreign architecture of
# this machine and adds its cross compiler and the libraries that a package
# built for it depends on, for a cross-built package.
packages=(cmake ninja-build g++ libgtest-dev)
foreign=()
web=false
for option in "$@"; do
  case "$option" in
    --tests) packages+=(python3 python3-mido midicsv groff-base gzip debhelper dpkg-dev lintian devscripts qemu-user) ;;
    --package) packages+=(debhelper dpkg-dev gzip) ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;
    --windows) packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64 groff-base python3) ;;
    --cross) packages+=(g++-i686-linux-gnu g++-s390x-linux-gnu g++-arm-linux-gnueabihf qemu-user googletest) ;;
    --libcxx) packages+=(clang libc++-dev libc++abi-dev googletest) ;;
    --web)
      packages+=(emscripten nodejs esbuild fluidr3mono-gm-soundfont chromium chromium-driver python3-selenium python3-pyte unzip)
      command -v npm >/dev/null || packages+=(npm)
      web=true ;;
    --foreign-arch=*)
      arch="${option#--foreign-arch=}"
      case "$arch" in
        armhf) triplet=arm-linux-gnueabihf ;;
        arm64) triplet=aarch64-linux-gnu ;;
        i386) triplet=i686-linux-gnu ;;
        *) triplet="$arch-linux-gnu" ;;  # s390x, ppc64el's powerpc64le aside
      esac
      packages+=(debhelper dpkg-dev "g++-$triplet" "libc6:$arch" "libstdc++6:$arch" "libgcc-s1:$arch")
      foreign+=("$arch") ;;
    *) echo "setup: unknown option $option" >&2; exit 2 ;;
  esac
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
for arch in "${foreign[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
done
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's libraries, as web/package-lock.json pins them (npm is asked only
# when its node_modules is older than the lock file).
web_folder="$(dirname "$0")/../web"
if [ "$web" = true ] && grep -q '"node_modules/' "$web_folder/package-lock.json" &&
  [ ! "$web_folder/node_modules/.package-lock.json" -nt "$web_folder/package-lock.json" ]; then
  echo "setup: installing the page's libraries (npm ci in web/)"
  (cd "$web_folder" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi

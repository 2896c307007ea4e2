#!/usr/bin/env bash
# package.sh [--host-arch ARCH]: builds the Debian package with Debian's own
# tooling: the release program with the distribution's hardening flags,
# stripped, with its manual page, copyright file and changelog, and a
# separate -dbgsym package for its debug symbols. With --host-arch the
# package is cross-built for ARCH (armhf, s390x...) with Debian's cross
# compiler. dpkg-buildpackage writes the .deb files beside the source folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --host-arch ]; then
  scripts/setup.sh --package "--foreign-arch=$2"
  dpkg-buildpackage -a "$2" -B -us -uc --post-clean >/dev/null
else
  scripts/setup.sh --package
  dpkg-buildpackage -b -us -uc --post-clean >/dev/null
fi
version="$(dpkg-parsechangelog -S Version)"
for deb in ../orvantis-extract*_"${version}"_*.deb; do echo "package: $(cd .. && pwd)/$(basename "$deb")"; done

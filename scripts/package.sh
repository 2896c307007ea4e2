#!/usr/bin/env bash
# Builds the Debian package with Debian's own tooling: the release program with
# the distribution's hardening flags, stripped, with its manual page, copyright
# file and changelog, and a separate -dbgsym package for its debug symbols.
# dpkg-buildpackage writes the .deb files beside the source folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package
dpkg-buildpackage -b -us -uc --post-clean >/dev/null
version="$(dpkg-parsechangelog -S Version)"
for deb in ../orvantis-extract*_"${version}"_*.deb; do echo "package: $(cd .. && pwd)/$(basename "$deb")"; done

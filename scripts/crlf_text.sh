#!/usr/bin/env bash
# crlf_text.sh TEXT OUTPUT: TEXT with CR LF line ends, as Windows' own
# programs show it.
set -euo pipefail
sed 's/$/\r/' "$1" > "$2"

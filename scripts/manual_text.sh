#!/usr/bin/env bash
# manual_text.sh PAGE OUTPUT: renders the manual page as plain text with CR LF
# line ends, as the Windows zip carries it.
set -euo pipefail
groff -man -Tascii -P-cbou "$1" | sed 's/$/\r/' > "$2"

#!/usr/bin/env bash
# manual_text.sh PAGE OUTPUT: renders the manual page as plain ASCII text with
# CR LF line ends, as the Windows zip carries it; any warning of groff's (a
# character that ASCII cannot show, say) fails the build.
set -euo pipefail
warnings="$(groff -man -ww -Tascii -P-cbou "$1" 2>&1 >/dev/null)"
[ -z "$warnings" ] || { echo "manual_text: $warnings" >&2; exit 1; }
groff -man -Tascii -P-cbou "$1" | sed 's/$/\r/' > "$2"

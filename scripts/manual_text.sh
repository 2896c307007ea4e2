#!/usr/bin/env bash
# manual_text.sh PAGE OUTPUT: renders the manual page as plain ASCII text with
# CR LF line ends, as the Windows zip carries it: left-adjusted and without
# hyphenation, and with every bold phrase (the program's messages among
# them) on one line, so that a search for a message finds it; the Windows
# form of the page (register W: its examples, where its licence is). Any warning of
# groff's (a character that ASCII cannot show, say) fails the build.
set -euo pipefail
prepared() {
  # No hyphenation, no widened spaces, and no break inside a bold phrase.
  sed -E -e '1a .nh\n.ad l' -e 's/^\.fi$/.fi\n.ad l/' \
    -e ':join' -e 's/^(\.BR? "[^" ]*) ([^"]*")/\1\\~\2/' -e 't join' "$1"
}
warnings="$(prepared "$1" | groff -rW1 -man -ww -Tascii -P-cbou 2>&1 >/dev/null)"
[ -z "$warnings" ] || { echo "manual_text: $warnings" >&2; exit 1; }
prepared "$1" | groff -rW1 -man -Tascii -P-cbou | sed 's/$/\r/' > "$2"

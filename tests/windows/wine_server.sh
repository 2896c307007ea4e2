#!/usr/bin/env bash
# wine_server.sh start|stop: the Wine that the Windows tests run under. start
# makes the prefix named by WINEPREFIX on first use, then keeps one wine
# server and Wine's own services running for the whole test run, so that each
# test program starts quickly; they are started with no pipe of the test run
# open, so that no test waits for them to end. stop ends them.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine}"  # the windows test preset names the project's own
case "${1:-}" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine: making the prefix $WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      wineboot --init </dev/null >/dev/null 2>&1
      wineserver --wait  # the registry is saved when the server ends
    fi
    # A server already running for this prefix (another run's) serves as well.
    wineserver --persistent </dev/null >/dev/null 2>&1 || true
    wine cmd /c exit </dev/null >/dev/null 2>&1
    echo "wine: $(wine --version) with the prefix $WINEPREFIX"
    ;;
  stop) wineserver --kill </dev/null >/dev/null 2>&1 || true ;;
  *) echo "usage: wine_server.sh start|stop" >&2; exit 2 ;;
esac

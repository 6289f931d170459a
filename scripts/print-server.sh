#!/bin/sh
# The user's private print server with the suite's virtual printers.
#
#   scripts/print-server.sh start [BIN_FOLDER]   start it and install the printers
#   scripts/print-server.sh stop [BIN_FOLDER]    stop it and remove its folder
#
# Debian's cupsd runs in the foreground with its own configuration, Unix
# socket, spool and ServerBin in the private temporary folder
# ($XDG_RUNTIME_DIR/Dravo/PrintServer, or ${TMPDIR:-/tmp}/Dravo-<uid>/...);
# nothing system-wide changes. BIN_FOLDER holds the built programs
# (default: build/release/bin, else build/debug/bin).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${2:-}
if [ -z "$bin" ]; then
  for candidate in "$here/build/release/bin" "$here/build/debug/bin"; do
    if [ -x "$candidate/dravo-printer-setup" ]; then bin=$candidate; break; fi
  done
fi
if [ -z "$bin" ] || [ ! -x "$bin/dravo-printer-setup" ]; then
  echo "print-server.sh: no built dravo-printer-setup (build the suite first)" >&2
  exit 1
fi
case "${1:-}" in
  start)
    "$bin/dravo-printer-setup" start-server
    # Printers of an earlier run of this server are replaced, not copied.
    "$bin/dravo-printer-setup" remove
    "$bin/dravo-printer-setup" add
    ;;
  stop)
    "$bin/dravo-printer-setup" stop-server || true
    ;;
  *)
    echo "usage: scripts/print-server.sh start|stop [BIN_FOLDER]" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, ends the display
# afterwards and answers the command's exit status. The X server picks a free
# display number itself (-displayfd) instead of guessing one from lock files,
# so any number of these can start at the same moment, beside displays other
# programs on the machine run.
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmarch-display-XXXXXX")
server=
end_display() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap end_display EXIT

# Only clients holding this cookie may use the display. The server takes every
# cookie in its file whatever display it names; clients look theirs up by
# number, added once the number is known.
auth="$work/Xauthority"
: >"$auth"
cookie=$(mcookie)
xauth -q -f "$auth" add :0 . "$cookie"

# -noreset: the server would otherwise reset each time its last client leaves,
# and a window manager or window connecting meanwhile would be turned away.
mkfifo "$work/number"
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp -noreset -auth "$auth" 3>"$work/number" \
  2>"$work/server.log" &
server=$!
if ! read -r number <"$work/number"; then
  echo "own_display: the virtual display did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
xauth -q -f "$auth" add ":$number" . "$cookie"

# Run aside and waited for, so that a request to stop reaches the command at
# once instead of once it has ended by itself.
DISPLAY=":$number" XAUTHORITY="$auth" "$@" &
command=$!
trap 'kill -TERM "$command" 2>/dev/null || true' TERM INT
while :; do
  status=0
  wait "$command" || status=$?
  # A signal ends the wait early; the command's own end ends the loop.
  kill -0 "$command" 2>/dev/null || break
done
exit "$status"

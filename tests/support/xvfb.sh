#!/usr/bin/env bash
# xvfb.sh XVFB_RUN SCREEN PROGRAM [ARGUMENT...]: runs PROGRAM with its arguments on a private X
# server of SCREEN (e.g. 1280x1024) pixels with a private HOME, TMPDIR and XDG_RUNTIME_DIR, as
# the window tests and the form preview's screen checks run. With OSTREL_HANG_AFTER=SECONDS a
# run still going after SECONDS prints its threads' stacks and ends (hangwatch.sh).
#
# The server is started here, not by XVFB_RUN (kept for the callers: it names the package that
# brings Xvfb): xvfb-run waits for the server's ready signal with a trap set before a `wait`,
# and a signal that comes before the wait begins is lost, so on a busy machine it can wait for
# ever. Xvfb picks a free display itself and writes its number once it takes connections.
set -euo pipefail
screen="$2"
shift 2
home="$(mktemp -d)"
server=
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap finish EXIT
mkdir -p "$home/tmp" "$home/run"
chmod 700 "$home" "$home/tmp" "$home/run"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
server=$!
display=
for _ in $(seq 600); do
  display="$(head -n1 "$home/display" 2>/dev/null || true)"
  [ -n "$display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "xvfb.sh: the X server did not start: $(tail -n3 "$home/xvfb.log")" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "xvfb.sh: the X server took no connection within 60 s" >&2
  exit 1
fi
rc=0
DISPLAY=":$display" HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/run" QT_SCALE_FACTOR=1 QT_QPA_PLATFORM=xcb \
  "$(dirname "$0")/hangwatch.sh" "${OSTREL_HANG_AFTER:-0}" "$@" || rc=$?
exit "$rc"

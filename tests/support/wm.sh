#!/usr/bin/env bash
# wm.sh XVFB_RUN SCREEN TEST_BINARY [ARGS...]: runs a test binary as xvfb.sh does, under the
# openbox window manager. The test starts once the window manager has taken the screen; the
# window manager ends with it.
set -euo pipefail
xvfb_run="$1" screen="$2"
shift 2
exec "$(dirname "$0")/xvfb.sh" "$xvfb_run" "$screen" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  up=
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { up=1; break; }
    sleep 0.1
  done
  # a test that needs the window manager fails without it: say why
  if [ -z "$up" ]; then
    echo "wm.sh: openbox did not take the screen within 60 s (it runs: $(kill -0 "$wm" 2>/dev/null && echo yes || echo no))" >&2
  fi
  rc=0
  "$@" || rc=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  exit "$rc"' wm "$@"

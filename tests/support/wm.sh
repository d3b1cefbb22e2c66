#!/usr/bin/env bash
# wm.sh XVFB_RUN SCREEN TEST_BINARY [ARGS...]: runs a test binary as xvfb.sh does, under the
# openbox window manager. The test starts once the window manager has taken the screen (within
# 40 s; an openbox that ended before is started once more); the window manager ends with it.
set -euo pipefail
xvfb_run="$1" screen="$2"
shift 2
exec "$(dirname "$0")/xvfb.sh" "$xvfb_run" "$screen" bash -c '
  log="$(mktemp)"
  trap "rm -f \"$log\"" EXIT
  openbox --sm-disable >/dev/null 2>"$log" &
  wm=$!
  up= again=
  end=$((SECONDS + 40))
  while [ "$SECONDS" -lt "$end" ]; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { up=1; break; }
    if ! kill -0 "$wm" 2>/dev/null && [ -z "$again" ]; then
      again=1
      openbox --sm-disable >/dev/null 2>>"$log" &
      wm=$!
    fi
    sleep 0.1
  done
  # a test that needs the window manager fails without it: say why
  if [ -z "$up" ]; then
    echo "wm.sh: openbox did not take the screen within 40 s (running: $(kill -0 "$wm" 2>/dev/null && echo yes || echo no)); it said: $(tail -n5 "$log")" >&2
  elif [ -n "$again" ]; then
    echo "wm.sh: openbox ended at once and was started again; it said: $(tail -n5 "$log")" >&2
  fi
  rc=0
  "$@" || rc=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  exit "$rc"' wm "$@"

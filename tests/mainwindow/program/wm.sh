#!/usr/bin/env bash
# wm.sh XVFB_RUN TEST_BINARY [ARGS...]: runs a test on a private X server (1280 x 1024) under the
# openbox window manager, with a private HOME, TMPDIR and XDG_RUNTIME_DIR. The test starts once
# the window manager has taken the screen; the window manager ends with it.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp" "$home/run"
chmod 700 "$home" "$home/tmp" "$home/run"
xvfb="$1"
shift
HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/run" QT_SCALE_FACTOR=1 QT_QPA_PLATFORM=xcb \
  "$xvfb" -a -s "-screen 0 1280x1024x24" bash -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
    set +e
    "$@"
    rc=$?
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    exit "$rc"' wm "$@"

#!/usr/bin/env bash
# wm.sh XVFB_RUN SCREEN TEST_BINARY [ARGS...]: runs a test binary on a private X server of size
# SCREEN (for example 1280x1024) under the openbox window manager, with a private HOME, TMPDIR and
# XDG_RUNTIME_DIR. The test starts once the window manager has taken the screen; the window
# manager ends with it.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp" "$home/run"
chmod 700 "$home" "$home/tmp" "$home/run"
xvfb="$1"
screen="$2"
shift 2
HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/run" QT_SCALE_FACTOR=1 QT_QPA_PLATFORM=xcb \
  "$xvfb" -a -s "-screen 0 ${screen}x24" bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
    rc=0
    "$@" || rc=$?
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    exit "$rc"' wm "$@"

#!/usr/bin/env bash
# wm.sh XVFB_RUN TEST_BINARY FILTER [SCREEN]: runs tests of the window on a private X server
# (SCREEN, 1920x1080 unless given) under the openbox window manager, with a private HOME,
# TMPDIR and XDG_RUNTIME_DIR.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp" "$home/run"
chmod 700 "$home" "$home/tmp" "$home/run"
export HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/run" QT_SCALE_FACTOR=1 QT_QPA_PLATFORM=xcb
"$1" -a -s "-screen 0 ${4:-1920x1080}x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
  rc=0
  "$0" --gtest_filter="$1" || rc=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  exit "$rc"' "$2" "$3"

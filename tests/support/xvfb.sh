#!/usr/bin/env bash
# xvfb.sh XVFB_RUN SCREEN PROGRAM [ARGUMENT...]: runs PROGRAM with its arguments on a private X
# server of SCREEN (e.g. 1280x1024) pixels with a private HOME, TMPDIR and XDG_RUNTIME_DIR, as
# the window tests and the form preview's screen checks run. With OSTREL_HANG_AFTER=SECONDS a
# run still going after SECONDS prints its threads' stacks and ends (hangwatch.sh).
set -euo pipefail
xvfb_run="$1" screen="$2"
shift 2
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp" "$home/run"
chmod 700 "$home" "$home/tmp" "$home/run"
HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/run" QT_SCALE_FACTOR=1 QT_QPA_PLATFORM=xcb \
  "$(dirname "$0")/hangwatch.sh" "${OSTREL_HANG_AFTER:-0}" "$xvfb_run" -a -s "-screen 0 ${screen}x24" "$@"

#!/usr/bin/env bash
# e2e.sh XVFB_RUN TEST_BINARY FILTER: runs the end-to-end test on a private X server of
# 1920x1200 with no window manager (xvfb.sh), itself with a private HOME, TMPDIR and
# XDG_RUNTIME_DIR (the program it starts gets folders of its own). Exits 77 (skipped) only when
# every case passed or was skipped and one was skipped (gtestrun.sh).
set -euo pipefail
unset DISPLAY WAYLAND_DISPLAY
support="$(dirname "$0")/../support"
"$support/gtestrun.sh" "$support/xvfb.sh" "$1" 1920x1200 "$2" --gtest_filter="$3"

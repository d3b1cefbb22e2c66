#!/usr/bin/env bash
# Photographs the main window with both decks loaded and playing, in each deck view, in the
# normal width and in the wide mode, on screens of 1024 x 768, 1366 x 768, 1280 x 1024 and
# 1920 x 1080: build/screenshots/playing-<view>-<width>[-wide]-<screen>.png. The window is the program's own,
# made by the test DeckViewScreens.EveryViewWhileBothDecksPlay on a private X server (xvfb-run),
# which also fails when a picture holds a blank block above the browser (a rectangle of one
# colour of 120 x 120 pixels or more in "Extended", of 100 x 60 in the compact views), when the
# decks' positions, times and waveforms do not move between pictures, when anything but the
# needle meter paints over its times, when a knob dragged sideways does not show the frame of its
# new position on the screen, or when a cut title comes closer than 6 pixels to the tempo.
# Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
prog="$build/tests/mainwindow/surface/test_surfacewindow"
[ -x "$prog" ] || cmake --build "$build" --target test_surfacewindow
out="$build/screenshots"
mkdir -p "$out"
for screen in 1024x768 1366x768 1280x1024 1920x1080; do
  tests/support/xvfb.sh xvfb-run "$screen" "$prog" --gtest_filter=DeckViewScreens.EveryViewWhileBothDecksPlay
done
cp "$build"/tests/mainwindow/surface/screens/playing-*.png "$out/"
ls "$out"/playing-*.png

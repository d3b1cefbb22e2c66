#!/usr/bin/env bash
# Photographs the main window with both decks loaded and playing, in each deck view, in the
# normal width and in the wide mode, on a 1280 x 1024 screen and on a 1024 x 768 one:
# build/screenshots/playing-<view>-<width>[-wide]-<screen>.png. The window is the program's own,
# made by the test DeckViewScreens.EveryViewWhileBothDecksPlay on a private X server (xvfb-run),
# which also fails when a picture holds a blank block above the browser (a rectangle of one
# colour of 120 x 120 pixels or more in "Extended", of 100 x 60 in the compact views) or when the
# decks' positions, times and waveforms do not move between pictures. Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
prog="$build/tests/mainwindow/surface/test_surfacewindow"
[ -x "$prog" ] || cmake --build "$build" --target test_surfacewindow
out="$build/screenshots"
mkdir -p "$out"
for screen in 1280x1024 1024x768; do
  tests/mainwindow/surface/xvfb.sh xvfb-run "$prog" DeckViewScreens.EveryViewWhileBothDecksPlay "$screen"
done
cp "$build"/tests/mainwindow/surface/screens/playing-*.png "$out/"
ls "$out"/playing-*.png

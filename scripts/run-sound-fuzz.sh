#!/usr/bin/env bash
# Runs the sound layer's fuzz target (container length readers, then open and decode) under
# ASan+UBSan for SECONDS (default 300), seeded with tiny files of every container made by
# ffmpeg. Builds into build-fuzz.
# Usage: scripts/run-sound-fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-300}"
. scripts/fuzz-build.sh fuzz_sound_decode
work="$(mktemp -d)"
scripts/fuzz-seeds.sh build-fuzz fuzz_sound_decode "$work/corpus"
cd "$work"
"$OLDPWD/build-fuzz/platform/sound/fuzz/fuzz_sound_decode" -max_total_time="$secs" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 corpus
echo "corpus and findings in $work"

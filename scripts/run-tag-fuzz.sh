#!/usr/bin/env bash
# Runs the tag and MPEG reader fuzz targets (fuzz_tid3v2, fuzz_id3v2, fuzz_id3v1, fuzz_mpeginfo)
# under ASan+UBSan, SECONDS each (default 120), one after the other. Seeds: tags of every kind
# written by our own writers, and mp3 files with ID3v2.3 and 2.4 tags made by ffmpeg.
# Builds into build-fuzz.
# Usage: scripts/run-tag-fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-120}"
targets=(fuzz_tid3v2 fuzz_id3v2 fuzz_id3v1 fuzz_mpeginfo)
. scripts/fuzz-build.sh "${targets[@]}" fuzz_tagseeds
work="$(mktemp -d)"
scripts/fuzz-seeds.sh build-fuzz fuzz_tid3v2 "$work/seeds"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp "$work"/seeds/* "$work/$t/"
  echo "== $t"
  (cd "$work" && "$OLDPWD/build-fuzz/library/fuzz/$t" -max_total_time="$secs" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$t-" "$work/$t") || status=$?
done
echo "corpora and findings in $work"
exit $status

#!/usr/bin/env bash
# Runs the tempo analyser's and the /proc/stat reader's fuzz targets under ASan+UBSan for
# SECONDS each (default 120). Builds into build-fuzz.
# Usage: scripts/run-bpm-fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-120}"
. scripts/fuzz-build.sh fuzz_tempoanalyser fuzz_proccpustat
work="$(mktemp -d)"
scripts/fuzz-seeds.sh build-fuzz fuzz_tempoanalyser "$work/tempo"
scripts/fuzz-seeds.sh build-fuzz fuzz_proccpustat "$work/stat"
build-fuzz/platform/bpm/fuzz_tempoanalyser -max_total_time="$secs" -max_len=200000 -len_control=0 -timeout=20 \
  -rss_limit_mb=4096 -print_final_stats=1 "$work/tempo"
build-fuzz/platform/sys/fuzz_proccpustat -max_total_time="$secs" -max_len=4096 -timeout=10 \
  -print_final_stats=1 "$work/stat"
echo "corpora and findings in $work"

#!/usr/bin/env bash
# fuzzreplay.sh SOURCE BUILD TARGET BINARY: the seeds of the fuzz target TARGET, written by
# SOURCE/scripts/fuzz-seeds.sh with the seed programs of the build folder BUILD, played once
# each through BINARY (the target built with tests/support/fuzzreplay.cpp, or with libFuzzer:
# both run the files named to them once). In a folder of its own, removed at the end.
set -euo pipefail
source="$1" build="$2" target="$3" binary="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
"$source/scripts/fuzz-seeds.sh" "$build" "$target" "$work/seeds"
seeds=()
while IFS= read -r -d '' f; do seeds+=("$f"); done < <(find "$work/seeds" -type f -print0 | sort -z)
if [ ${#seeds[@]} -eq 0 ]; then
  echo "fuzzreplay.sh: no seeds for $target" >&2
  exit 1
fi
cd "$work"
"$binary" "${seeds[@]}"

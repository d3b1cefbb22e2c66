#!/usr/bin/env bash
# Checks the format of the lines a branch changed, against .clang-format, without touching the
# rest of the code (no mass reformat). Usage: scripts/check-format.sh [BASE] [--fix]
# BASE defaults to where the branch left main (git merge-base HEAD main); --landed is the commit
# that gave .clang-format its present content, so every line changed since the format the code
# is held to landed is checked. The
# committed and the uncommitted changes since BASE are checked. Prints the changes clang-format
# would make and exits 1 when there are any; 0 when every changed line is as clang-format writes
# it. With --fix those lines are rewritten in the working tree instead.
# The formatter is the one scripts/install-deps.sh installs, Debian's clang-format-14: another
# version writes some lines otherwise. Without the git history (an exported tree, a shallow
# clone) there is nothing to compare with: the check says so and passes.
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-}"
no_history() {
  echo "check-format: $1; the format of changed lines is not checked"
  exit 0
}
git rev-parse --git-dir >/dev/null 2>&1 || no_history "no git history here"
[ "$(git rev-parse --is-shallow-repository)" = false ] || no_history "a shallow clone holds only part of the history"
if [ "$base" = --landed ]; then
  base=$(git log -1 --format=%H -- .clang-format)
  [ -n "$base" ] || no_history "no commit in the history holds .clang-format"
elif [ -z "$base" ]; then
  base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
fi
for tool in git-clang-format-14 clang-format-14; do
  command -v "$tool" >/dev/null || {
    echo "check-format: $tool is missing (Debian package clang-format-14, scripts/install-deps.sh)" >&2
    exit 2
  }
done
if [ "${2:-}" = --fix ]; then
  git-clang-format-14 --binary "$(command -v clang-format-14)" --force --quiet "$base" -- '*.cpp' '*.h' || true
  exit 0
fi
# The lines changed since BASE, read from one diff of the whole tree: for each changed file its
# ranges, as clang-format's --lines. Then each file on its own, as many at a time as there are
# CPUs: clang-format given those ranges, and the difference from what it writes kept in the
# file's own place; the answers read in the files' order.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/ranges" "$work/out"
git diff -U0 --no-color --no-ext-diff --no-renames --diff-filter=d "$base" -- '*.cpp' '*.h' |
  awk -v dir="$work/ranges" '
    /^\+\+\+ b\// { file = substr($0, 7); name = file; gsub("/", ":", name); next }
    /^@@ / {
      split($3, r, ",")
      start = substr(r[1], 2) + 0
      count = (2 in r) ? r[2] + 0 : 1
      if (count > 0) printf "--lines=%d:%d\n", start, start + count - 1 >> (dir "/" name)
    }'
check_one() {  # RANGES OUT: clang-format's changes to the file RANGES names (its path, / as :)
  local file ranges=()
  file="$(basename "$1" | tr : /)"
  mapfile -t ranges <"$1"
  clang-format-14 --style=file "${ranges[@]}" "$file" | diff -u --label "a/$file" --label "b/$file" "$file" - >"$2" || true
}
export -f check_one
find "$work/ranges" -type f -print0 |
  xargs -0 -r -P "$(nproc)" -I{} bash -c 'check_one "$1" "$2/$(basename "$1")"' _ {} "$work/out"
out="$(find "$work/out" -type f -size +0 -print0 | sort -z | xargs -0 -r cat)"
if [ -z "$out" ]; then
  echo "check-format: the lines changed since $(git rev-parse --short "$base") are formatted"
  exit 0
fi
printf '%s\n' "$out"
echo "check-format: the lines above differ from .clang-format (scripts/check-format.sh ${1:-} --fix rewrites them)" >&2
exit 1

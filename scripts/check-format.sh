#!/usr/bin/env bash
# Checks the format of the lines a branch changed, against .clang-format, without touching the
# rest of the code (no mass reformat). Usage: scripts/check-format.sh [BASE]
# BASE defaults to where the branch left main (git merge-base HEAD main); the committed and the
# uncommitted changes since then are checked. Prints the changes clang-format would make and
# exits 1 when there are any; 0 when every changed line is as clang-format writes it.
# scripts/check-format.sh BASE --fix rewrites those lines in the working tree instead.
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-}"
if [ -z "$base" ]; then
  base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
fi
command -v git-clang-format >/dev/null || { echo "check-format: git-clang-format is missing (Debian package clang-format)" >&2; exit 2; }
if [ "${2:-}" = --fix ]; then
  git clang-format --force --quiet "$base" -- '*.cpp' '*.h' || true
  exit 0
fi
out=$(git clang-format --diff "$base" -- '*.cpp' '*.h' 2>&1) || true
case "$out" in
  ""|*"no modified files to format"*|*"did not modify any files"*)
    echo "check-format: the lines changed since $(git rev-parse --short "$base") are formatted"
    exit 0 ;;
esac
printf '%s\n' "$out"
echo "check-format: the lines above differ from .clang-format (scripts/check-format.sh $base --fix rewrites them)" >&2
exit 1

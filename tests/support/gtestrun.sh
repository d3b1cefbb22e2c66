#!/usr/bin/env bash
# gtestrun.sh COMMAND...: runs a GoogleTest program of many cases (behind any launcher) and tells
# CTest how it went by its exit code alone: the program's own code when a case failed or it
# crashed, 77 (the tests' SKIP_RETURN_CODE) when every case passed or was skipped and at least
# one was skipped, else 0. A skip regular expression would call a run with a failure in it skipped.
set -uo pipefail
out="$(mktemp)"
# The program runs in a session of its own. When it ends, whatever it started and left behind
# (it crashed before ending its servers and helpers) is ended too: they hold the output pipe
# open, and tee, with CTest behind it, would wait for them until the test's timeout.
group="$(mktemp)"
trap 'rm -f "$out" "$group"' EXIT
{
  setsid --wait bash -c 'echo $$ >"$1"; shift; exec "$@"' gtestrun "$group" "$@"
  rc=$?
  pgid="$(cat "$group" 2>/dev/null || true)"
  if [ -n "$pgid" ] && kill -TERM -- "-$pgid" 2>/dev/null; then
    echo "gtestrun.sh: processes the program left running were ended" >&2
    for _ in $(seq 50); do
      kill -0 -- "-$pgid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$pgid" 2>/dev/null || true
  fi
  exit "$rc"
} 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ] && grep -Eq '^\[  SKIPPED \] [0-9]+ tests?, listed below' "$out"; then
  exit 77
fi
exit "$rc"

#!/usr/bin/env bash
# gtestrun.sh COMMAND...: runs a GoogleTest program of many cases (behind any launcher) and tells
# CTest how it went by its exit code alone: the program's own code when a case failed or it
# crashed, 77 (the tests' SKIP_RETURN_CODE) when every case passed or was skipped and at least
# one was skipped, else 0. A skip regular expression would call a run with a failure in it skipped.
set -uo pipefail
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
# The program runs in a session of its own, led by $child (a background command that is not a
# group leader: setsid does not fork); what it leaves running is ended when it ends.
{
  ( trap - INT QUIT; exec setsid "$@" ) &
  child=$!
  wait "$child"
  rc=$?
  "$(dirname "$0")/endleft.sh" "$child" gtestrun.sh
  exit "$rc"
} 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ] && grep -Eq '^\[  SKIPPED \] [0-9]+ tests?, listed below' "$out"; then
  exit 77
fi
exit "$rc"

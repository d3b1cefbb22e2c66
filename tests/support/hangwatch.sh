#!/usr/bin/env bash
# hangwatch.sh SECONDS COMMAND...: runs a test's COMMAND and ends with its exit code. When it is
# still running after SECONDS (set below the test's CTest timeout, which kills without a word), it
# prints the stack of every thread of each program the command started from outside /usr (the
# test binary, the program under test), with gdb where it is installed, then ends them all and
# exits 124. SECONDS 0 watches nothing. The command runs with a TMPDIR of its own.
set -uo pipefail
limit="$1"
shift
# The command gets a TMPDIR of its own, removed when it ends: what a child it killed, or one that
# ended at once by design, could not remove goes with it.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/ostrel-test-XXXXXX")" || exit 1
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
if [ "$limit" -le 0 ]; then
  "$@"
  exit
fi

# (a command run in the background starts with SIGINT and SIGQUIT ignored: it gets them back)
# The command runs in a session of its own, led by $child: what it leaves running is ended when
# it ends (endleft.sh).
( trap - INT QUIT; exec setsid "$@" ) &
child=$!
sleep "$limit" &
timer=$!
wait -n "$child" "$timer"
if ! kill -0 "$child" 2>/dev/null; then
  kill "$timer" 2>/dev/null
  wait "$child"
  rc=$?
  "$(dirname "$0")/endleft.sh" "$child" hangwatch
  exit "$rc"
fi

# every process below this one, deepest last
descendants() {
  local p
  for p in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$p"
    descendants "$p"
  done
}
tree=$(descendants $$)
echo "hangwatch: still running after ${limit} s; the stacks of its threads follow" >&2
for p in $tree; do
  exe=$(readlink "/proc/$p/exe" 2>/dev/null) || continue
  case "$exe" in /usr/* | /bin/* | /sbin/*) continue ;; esac
  echo "hangwatch: process $p: $exe" >&2
  if command -v gdb >/dev/null 2>&1; then
    timeout 60 gdb -q -batch -nx -p "$p" -ex "set pagination off" -ex "thread apply all bt 40" 2>&1 |
      grep -Ev '^\[(New LWP|Thread debugging|New Thread)|^Using host libthread|^warning: ' >&2
  else
    echo "hangwatch: gdb is not installed; the threads' kernel stacks:" >&2
    for t in /proc/"$p"/task/*; do
      echo "  thread $(basename "$t") $(cat "$t/comm" 2>/dev/null): $(cat "$t/wchan" 2>/dev/null)" >&2
    done
  fi
done
for p in $tree; do kill -KILL "$p" 2>/dev/null; done
kill -KILL "$child" 2>/dev/null
wait "$child" 2>/dev/null
exit 124

#!/usr/bin/env bash
# endleft.sh SESSION WHO: ends what is still running in the session led by pid SESSION after its
# leader ended (a test that crashed before ending its servers and helpers): SIGTERM, then
# SIGKILL after 5 s. Left running, they would hold the test's output pipe, and CTest would wait
# for them until the test's timeout. WHO names the caller in the line that says so.
set -u
session="$1"
kill -TERM -- "-$session" 2>/dev/null || exit 0
echo "$2: processes the command left running were ended" >&2
for _ in $(seq 50); do
  kill -0 -- "-$session" 2>/dev/null || exit 0
  sleep 0.1
done
kill -KILL -- "-$session" 2>/dev/null
exit 0

#!/usr/bin/env bash
# skipped-tests.sh CTEST_OUTPUT LAST_TEST_LOG: the tests CTest reported as skipped in a run (its
# console output) and why, from each test's own output in Testing/Temporary/LastTest.log (the
# line after each "Skipped" of GoogleTest, for a run of many cases every case's reason).
set -uo pipefail
mapfile -t names < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$1")
echo "skipped: ${#names[@]}"
for n in "${names[@]}"; do
  echo "  $n"
  awk -v want="$n" '
    /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2); next }
    name == want && /: Skipped$/ { if ((getline reason) > 0) print "    " reason }
  ' "$2" | sort | uniq -c | sed -E 's/^ *1 (    )/\1/; s/^ *([0-9]+) (    )/\2(x\1) /'
done

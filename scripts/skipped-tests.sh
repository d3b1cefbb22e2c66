#!/usr/bin/env bash
# skipped-tests.sh CTEST_OUTPUT LAST_TEST_LOG: the tests CTest reported as skipped in a run (its
# console output) and why, from each test's own output in Testing/Temporary/LastTest.log (the
# line after each "Skipped" of GoogleTest, for a run of many cases every case's reason). Then
# every test, passed or not, that went on past a check it did not judge: each line
# "UNJUDGED: WHAT: WHY" of its output (periodjudge::unjudged), under the case that printed it.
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
mapfile -t unjudged < <(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2); next }
  /^UNJUDGED: / && !(name in seen) { seen[name] = 1; print name }
' "$2")
echo "unjudged: ${#unjudged[@]} (tests that went on past a check they did not judge)"
for n in "${unjudged[@]}"; do
  echo "  $n"
  awk -v want="$n" '
    /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2); test = ""; next }
    name != want { next }
    /^\[ RUN      \] / { test = $4; next }
    /^UNJUDGED: / {
      line = substr($0, 11)
      print "    " ((test != "" && test != want) ? test ": " : "") line
    }
  ' "$2"
done

#!/usr/bin/env bash
# failed-tests.sh CTEST_OUTPUT LAST_TEST_LOG: the tests CTest reported as failed in a run (its
# console output) and what each said: every GoogleTest failure with its message, and the stacks
# a hung test printed (hangwatch.sh), from each test's own output in LastTest.log. The run's
# console shows these too, but among thousands of lines.
set -uo pipefail
mapfile -t names < <(sed -n '/^The following tests FAILED:/,$p' "$1" | sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \([^)]*\)$/\1/p')
[ ${#names[@]} -eq 0 ] && exit 0
echo "failed: ${#names[@]}"
for n in "${names[@]}"; do
  echo "  $n"
  awk -v want="$n" '
    /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2); inside = 0; next }
    name != want { next }
    /^<end of output>/ { inside = 0; block = 0; next }
    /^Output:/ { inside = 1; next }
    !inside { next }
    # a GoogleTest failure: its line and its message up to the next line of the runner
    /: Failure$/ || /^unknown file: Failure/ { block = 1; print "    " $0; next }
    block && /^\[ / { block = 0 }
    block { print "    " $0; next }
    /^\[  FAILED  \] [A-Za-z]/ && !/listed below/ { print "    " $0; next }
    /^hangwatch:/ { hung = 1; print "    " $0; next }
    hung && (/^Thread [0-9]+ / || /^#[0-9]+ /) { print "    " substr($0, 1, 220) }
  ' "$2" | head -n 150
done

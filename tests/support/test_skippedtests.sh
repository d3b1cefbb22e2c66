#!/usr/bin/env bash
# scripts/skipped-tests.sh on a made-up run: a skipped test with its reason, a whole run whose
# case went on past a check it did not judge, a test that judged everything, and a skipped test
# that also printed an unjudged check. Prints the difference and exits 1 when the summary is not
# the one expected.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

cat > "$dir/console" <<'OUT'
1/4 Test #1: Rates.Skipped ....................   Passed    1.00 sec
2/4 Test #2: test_minute.whole ................   Passed    9.00 sec
3/4 Test #3: Quiet.AllJudged ..................   Passed    1.00 sec
4/4 Test #4: Both.SkippedAndUnjudged ..........   Passed    1.00 sec

The following tests did not run:
	  1 - Rates.Skipped (Skipped)
	  4 - Both.SkippedAndUnjudged (Skipped)
OUT

cat > "$dir/LastTest.log" <<'LOG'
Start testing: Dec 17 23:00 UTC
----------------------------------------------------------
1/4 Testing: Rates.Skipped
1/4 Test: Rates.Skipped
Output:
----------------------------------------------------------
[ RUN      ] Rates.Skipped
tests/rates.cpp:10: Skipped
the rate: too few windows clear of the machine's late periods (needed 2): figures
[  SKIPPED ] Rates.Skipped (1000 ms)
<end of output>
----------------------------------------------------------
2/4 Testing: test_minute.whole
2/4 Test: test_minute.whole
Output:
----------------------------------------------------------
[ RUN      ] Minute.Take
UNJUDGED: the take at the ports: too few windows clear of the machine's late periods (needed 8): figures
[       OK ] Minute.Take (9000 ms)
[ RUN      ] Minute.Other
[       OK ] Minute.Other (1 ms)
<end of output>
----------------------------------------------------------
3/4 Testing: Quiet.AllJudged
3/4 Test: Quiet.AllJudged
Output:
----------------------------------------------------------
[ RUN      ] Quiet.AllJudged
[       OK ] Quiet.AllJudged (1000 ms)
<end of output>
----------------------------------------------------------
4/4 Testing: Both.SkippedAndUnjudged
4/4 Test: Both.SkippedAndUnjudged
Output:
----------------------------------------------------------
[ RUN      ] Both.SkippedAndUnjudged
UNJUDGED: the cue: no clear window
tests/both.cpp:20: Skipped
the take: too few windows
[  SKIPPED ] Both.SkippedAndUnjudged (1000 ms)
<end of output>
----------------------------------------------------------
End testing: Dec 17 23:01 UTC
LOG

cat > "$dir/expected" <<'WANT'
skipped: 2
  Rates.Skipped
    the rate: too few windows clear of the machine's late periods (needed 2): figures
  Both.SkippedAndUnjudged
    the take: too few windows
unjudged: 2 (tests that went on past a check they did not judge)
  test_minute.whole
    Minute.Take: the take at the ports: too few windows clear of the machine's late periods (needed 8): figures
  Both.SkippedAndUnjudged
    the cue: no clear window
WANT

"$here/../../scripts/skipped-tests.sh" "$dir/console" "$dir/LastTest.log" > "$dir/got"
diff -u "$dir/expected" "$dir/got"
echo "the summary lists the skips and the unjudged checks"

#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh                 normal build in build/
#   SANITIZE=asan ./test.sh   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   SANITIZE=tsan ./test.sh   ThreadSanitizer in build-tsan/
# Extra arguments go to ctest (for example -R Routing).
#   OSTREL_E2E=0 ./test.sh    leaves out the scripted sets through the real window (e2e, e2e_alsa)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

flags=()
dir=build
case "${SANITIZE:-}" in
  asan) dir=build-asan; flags+=(-DOSTREL_SANITIZE=ON) ;;
  tsan) dir=build-tsan; flags+=(-DOSTREL_TSAN=ON) ;;
  # warnings are errors in the plain build (the sanitizers' instrumentation makes the
  # compiler's flow warnings unreliable, so theirs stay warnings)
  "") flags+=(-DOSTREL_WERROR=ON) ;;
  *) echo "SANITIZE must be asan or tsan" >&2; exit 2 ;;
esac

jobs=$(nproc)
# -g1 keeps function names and line tables for a failing test's backtrace: with full debug info
# the test tree, where every window test links the whole program, takes about 6 GB of disk
dbg="-O2 -g1 -DNDEBUG"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BENCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$dbg" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$dbg" "${flags[@]}"
cmake --build "$dir" -j "$jobs"
# every line changed since the format file landed is as clang-format writes it; a difference
# fails the run at its end, after the tests (without git history the check says so and passes)
format_rc=0
./scripts/check-format.sh --landed || format_rc=$?
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$PWD/tests/tsan.supp second_deadlock_stack=1}
cd "$dir"
# The two scripted sets through the real window (e2e, e2e_alsa) run alone (RUN_SERIAL);
# OSTREL_E2E=0 leaves them out (their judges and the dialog run stay).
skip=()
if [ "${OSTREL_E2E:-1}" = 0 ]; then skip=(-E '^(e2e|e2e_alsa)$'); fi
# the tests a judge of audio periods skipped for the machine say so, with their figures: the
# run ends with how many were skipped and why
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
rc=0
# a skipped test counts as passed, whose output CTest keeps only 1 KB of by default: enough is
# kept for the reason after its "Skipped" line
ctest --output-on-failure --test-output-size-passed 1048576 --timeout 900 -j "$jobs" "${skip[@]}" "$@" 2>&1 | tee "$out" || rc=$?
../scripts/skipped-tests.sh "$out" Testing/Temporary/LastTest.log
../scripts/failed-tests.sh "$out" Testing/Temporary/LastTest.log || true
if [ "$format_rc" != 0 ]; then
  echo "format: lines changed since the format file landed differ from it (scripts/check-format.sh --landed)"
  [ "$rc" != 0 ] || rc=$format_rc
fi
exit "$rc"

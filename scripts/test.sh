#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite of the Release build, the
# format and clang-tidy checks of the tree, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency test under
# ThreadSanitizer, the fuzz targets over their seed corpora, and the Debian
# package installed into a clean Debian 12 root.
# Every stage runs even when an earlier one fails; the last line sums them
# all up.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1
scripts/build.sh || exit 1

passed=0
failed=0
# Adds up ctest's "... tests failed out of N" lines of a stage's log; a stage
# that failed without a failed test (a build error, a crash) counts as one
# failure.
count_ctest() {
  local log=$1 status=$2 stage_failed=0
  while read -r bad total; do
    passed=$((passed + total - bad))
    stage_failed=$((stage_failed + bad))
  done < <(sed -n 's/.* \([0-9][0-9]*\) tests* failed out of \([0-9][0-9]*\).*/\1 \2/p' "$log")
  if [ "$status" -ne 0 ] && [ "$stage_failed" -eq 0 ]; then
    stage_failed=1
  fi
  failed=$((failed + stage_failed))
}

mkdir -p build/logs
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600 2>&1 |
  tee build/logs/release.log
count_ctest build/logs/release.log "${PIPESTATUS[0]}"

# The tree's layout and its static checks: one count each.
for check in check_format tidy; do
  if scripts/$check.sh 2>&1 | tee "build/logs/$check.log" | tail -n 40; [ "${PIPESTATUS[0]}" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done

scripts/sanitize.sh 2>&1 | tee build/logs/sanitize.log
count_ctest build/logs/sanitize.log "${PIPESTATUS[0]}"

scripts/fuzz.sh 2>&1 | tee build/logs/fuzz.log
fuzz_status=${PIPESTATUS[0]}
fuzz_passed=$(grep -c 'seed inputs passed' build/logs/fuzz.log)
passed=$((passed + fuzz_passed))
[ "$fuzz_status" -ne 0 ] && failed=$((failed + 1))

scripts/package_test.sh 2>&1 | tee build/logs/package.log
if [ "${PIPESTATUS[0]}" -eq 0 ]; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

echo
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

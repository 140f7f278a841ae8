#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs
# each of them, one after another.
#   scripts/fuzz.sh           every target over its seed corpus in
#                             fuzz/corpus/<target>, once (what CI runs)
#   scripts/fuzz.sh SECONDS   every target fuzzed for SECONDS; the inputs it
#                             finds go to build-fuzz/corpus/<target>, a failing
#                             input to build-fuzz/artifacts/<target>/
#   scripts/fuzz.sh SECONDS TARGET...   only these (parse_number, data_file,
#                             format_number, fast_power, rheometer_csv)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-0}
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh [seconds [target...]]" >&2
  exit 2
fi
targets=(parse_number data_file format_number fast_power rheometer_csv)
if [ $# -gt 1 ]; then
  targets=("${@:2}")
fi

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

for target in "${targets[@]}"; do
  fuzzer=build-fuzz/${target}_fuzzer
  if [ ! -x "$fuzzer" ]; then
    echo "fuzz: no target $target" >&2
    exit 2
  fi
  seeds=fuzz/corpus/$target
  log=build-fuzz/$target.log
  if [ "$seconds" -eq 0 ]; then
    if ! nice "$fuzzer" -runs=0 "$seeds" >"$log" 2>&1; then
      cat "$log" >&2
      echo "fuzz: $target failed on its seed corpus" >&2
      exit 1
    fi
    echo "fuzz: $target: $(ls "$seeds" | wc -l) seed inputs passed"
  else
    mkdir -p "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
    echo "fuzz: $target for ${seconds}s (log in $log)"
    # New inputs go to the first directory, so the seed corpus stays as it is.
    if ! nice "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$target/" "build-fuzz/corpus/$target" "$seeds" >"$log" 2>&1; then
      tail -n 40 "$log" >&2
      echo "fuzz: $target found a failing input, see build-fuzz/artifacts/$target/" >&2
      exit 1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$log" | sed "s/^/fuzz: $target: /"
  fi
done

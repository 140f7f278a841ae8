#!/usr/bin/env bash
# Runs the checks of .clang-tidy over every source of the programs, the core,
# the Python module and the tests, from the compile commands of build/;
# prints each finding and fails when there is any.
set -uo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null || exit 1
# The generated Qt sources must exist before their includers are read.
cmake --build build -j"$(nproc)" >/dev/null || exit 1
sources="^$PWD/(model|classic|continuum|precise|thermal|calculation|command|report|study|fit|cli|gui|python|tests(/[a-z]+)?)/[^/]*\\.cpp\$"
log=build/logs/tidy.log
mkdir -p build/logs
# Without colours, one finding a line.
# GCC's own headers (quadmath.h) after clang's, so that clang finds them
# without taking GCC's intrinsics in place of its own.
gcc_include=$(gcc -print-file-name=include)
run-clang-tidy -quiet -p build -j"$(nproc)" -extra-arg="-idirafter$gcc_include" "$sources" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' >"$log"
pattern='(warning|error): .*\[[a-z-]+(,[a-z.-]+)*\]$'
findings=$(grep -E "$pattern" "$log" | sort -u | wc -l)
grep -E "$pattern" "$log" | sort -u
if [ "$findings" -ne 0 ]; then
  echo "tidy: $findings finding(s)" >&2
  exit 1
fi
echo "tidy: no findings"

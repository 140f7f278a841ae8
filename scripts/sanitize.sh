#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan-ci/ (no NDEBUG, so assertions are on; the window's tests too
# when Qt 6 is installed; no benchmarks) and runs the whole suite with ctest.
# Any report of either sanitizer fails its test. Then the concurrency test
# under ThreadSanitizer, in build-tsan-ci/.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
gui=OFF
if pkg-config --exists Qt6Widgets Qt6Test 2>/dev/null; then
  gui=ON
fi

# Build type None: only the flags given here, none of Release's -O3 -DNDEBUG.
cmake -S . -B build-asan-ci -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-O1 -g $sanitize -D_GLIBCXX_ASSERTIONS" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DVELTRANO_BUILD_GUI=$gui -DVELTRANO_BUILD_TESTS=ON -DVELTRANO_BUILD_BENCH=OFF -DVELTRANO_BUILD_PYTHON=OFF >/dev/null
cmake --build build-asan-ci -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan-ci --output-on-failure -j"$(nproc)" --timeout 600

# The concurrency test under ThreadSanitizer: calculations on two threads at
# once must share nothing.
cmake -S . -B build-tsan-ci -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DVELTRANO_BUILD_GUI=OFF -DVELTRANO_BUILD_TESTS=ON -DVELTRANO_BUILD_BENCH=OFF -DVELTRANO_BUILD_PYTHON=OFF >/dev/null
cmake --build build-tsan-ci -j"$(nproc)" --target veltrano_slow_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan-ci --output-on-failure -R ConcurrencyTest --timeout 900

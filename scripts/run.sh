#!/usr/bin/env bash
# Sets up, builds and opens the Veltrano window. Only the two programs are
# built here (the tests and benchmarks are scripts/test.sh's). Without a
# display the window opens on a virtual one (Xvfb), which runs until it is
# stopped with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target veltrano veltrano-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display here; the window opens on a virtual display (Xvfb). Stop it with Ctrl+C." >&2
  exec xvfb-run -a build/veltrano
fi
exec build/veltrano

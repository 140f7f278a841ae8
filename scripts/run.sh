#!/usr/bin/env bash
# Sets up, builds and opens the Veltrano window. It needs a display; on a
# machine without one, run it as: xvfb-run -a scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/veltrano

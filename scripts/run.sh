#!/usr/bin/env bash
# Sets up, builds and runs Veltrano.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/veltrano-cli "$@"

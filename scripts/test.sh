#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite of the Release build, the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz targets over their seed corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
scripts/sanitize.sh
scripts/fuzz.sh

#!/usr/bin/env bash
# The whole test suite: install what is missing, configure and build the given
# preset (default "ci": warnings are errors), run every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"
bash tools/deps.sh --tests
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"

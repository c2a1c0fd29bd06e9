#!/usr/bin/env bash
# The main job on the built-in defaults: install what is missing, build the
# libraries and the tool as they are installed (no tests, so neither
# GoogleTest nor Google Benchmark is needed) and run the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset package >/dev/null
cmake --build --preset package --target norva-props
./build/package/tools/norva-props "$@"

#!/usr/bin/env bash
# The main job on the built-in defaults: install what is missing, build the
# release preset and run the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target norva-props
./build/release/tools/norva-props "$@"

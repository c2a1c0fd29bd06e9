#!/usr/bin/env bash
# CI job: the whole suite built for 32-bit x86 Linux (-m32, Debian's i386
# packages of every dependency) with warnings as errors, run with ctest.
# Prints the skipped tests and their number.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ci-common.sh

preset=ci-i686-linux
bash tools/deps.sh --tests --i386

cmake --preset "$preset"
cmake --build --preset "$preset"
results="build/$preset/test-results"
rm -rf "$results"
GTEST_OUTPUT="xml:$PWD/$results/" ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
report_skips "$results" "$preset"

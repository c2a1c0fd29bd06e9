#!/usr/bin/env bash
# Builds the platform library as it would be installed (no tests, no
# benchmarks, so no test hooks) and fails when it exports anything of the
# host's internals or its test hooks, or when the test hooks' header sits
# among the library's own headers.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/shipped
bash tools/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVA_WERROR=ON \
  -DNORVA_BUILD_TESTS=OFF -DNORVA_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target corvane_platform norva-velmar

library="$build/host/platform/libcorvane_platform.so"
leaked=$(nm -D --defined-only -C "$library" | grep -E 'corvane::platform::(assets|core)::(host|testing)::' || true)
if [ -n "$leaked" ]; then
  echo "check-shipped-exports: $library exports internals or test hooks:" >&2
  echo "$leaked" | head -20 >&2
  exit 1
fi
if [ -n "$(find host/platform/include -name Testing.h)" ]; then
  echo "check-shipped-exports: the test hooks' header is among the platform's headers" >&2
  exit 1
fi
# The library without its hooks still serves the tool end to end.
"$build/tools/norva-velmar" check samples/library >/dev/null
"$build/tools/norva-velmar" inspect samples/library >/dev/null
echo "check-shipped-exports: ok"

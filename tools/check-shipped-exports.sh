#!/usr/bin/env bash
# Installs the default build, tests on (preset "ci", built as the README's test
# command builds it), into a temporary prefix and fails when the installed
# platform library exports anything of the host's internals or its test hooks,
# or when the test hooks' header was installed. The build tree's own platform
# library has the hooks; what is installed must be the one built without them.
#
#   check-shipped-exports.sh [preset, default ci]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"
build="build/$preset"
bash tools/deps.sh --tests
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

prefix="$(mktemp -d "${TMPDIR:-/tmp}/norva-shipped.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

library="$(find "$prefix" -name 'libcorvane_platform.so.*.*.*' | head -n 1)"
[ -n "$library" ] || { echo "check-shipped-exports: no platform library was installed" >&2; exit 1; }
leaked=$(nm -D --defined-only -C "$library" | grep -E 'corvane::platform::(assets|core)::(host|testing)::' || true)
if [ -n "$leaked" ]; then
  echo "check-shipped-exports: the installed $(basename "$library") exports internals or test hooks:" >&2
  echo "$leaked" | head -20 >&2
  exit 1
fi
# The build tree's library does have them: the check above looked at the
# right thing.
hooks=$(nm -D --defined-only -C "$build/host/platform/libcorvane_platform.so" | grep -cE 'corvane::platform::assets::testing::' || true)
if [ "$hooks" -eq 0 ]; then
  echo "check-shipped-exports: the build tree's platform library has no test hooks; the check proves nothing" >&2
  exit 1
fi
if [ -n "$(find "$prefix" host/platform/include -name Testing.h)" ]; then
  echo "check-shipped-exports: the test hooks' header is among the platform's installed headers" >&2
  exit 1
fi
# The library without its hooks still serves the installed tool end to end.
"$prefix/bin/norva-velmar" check samples/library >/dev/null
"$prefix/bin/norva-velmar" inspect samples/library >/dev/null
echo "check-shipped-exports: ok"

#!/usr/bin/env bash
# Runs the browser test of the preview gallery with Node.js:
#   run-browser-test.sh TOOL REPOSITORY [--remake-goldens]
# Exit 77 (skipped) when Node.js is missing, unless CI=true.
set -euo pipefail
tool="$1" source="$2"
shift 2
if ! command -v node >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "browser test: required in CI, but there is no Node.js" >&2
    exit 1
  fi
  echo "browser test skipped: no Node.js (apt-get install nodejs npm)"
  exit 77
fi
exec node "${BASH_SOURCE[0]%/*}/browser-test.mjs" --tool "$tool" --source "$source" "$@"

#!/usr/bin/env bash
# Runs tools/validate-gltf.mjs on every .gltf and .glb below a folder (or on
# the files given), from the repository root where node_modules/ lies.
# Usage: run-validator.sh ROOT pass|fail FOLDER-OR-FILE...
# "fail" expects the validator to find errors: the check can fail. Without
# node or node_modules the test skips (exit 77) with its reason, unless CI
# is "true", where a missing tool fails it.
set -uo pipefail
root="$1" expect="$2"
shift 2
missing=""
if ! command -v node >/dev/null 2>&1; then
  missing="node is not installed"
elif [[ ! -d "$root/node_modules/gltf-validator" ]]; then
  missing="node_modules/gltf-validator is missing (run npm ci in $root)"
fi
if [[ -n "$missing" ]]; then
  if [[ "${CI:-}" == "true" ]]; then
    echo "glTF validator: $missing" >&2
    exit 1
  fi
  echo "skipped: $missing"
  exit 77
fi
files=()
for target in "$@"; do
  if [[ -d "$target" ]]; then
    while IFS= read -r -d '' file; do files+=("$file"); done < <(find "$target" -type f \( -name '*.gltf' -o -name '*.glb' \) -print0 | sort -z)
  else
    files+=("$target")
  fi
done
if ((${#files[@]} == 0)); then
  echo "no glTF file to validate" >&2
  exit 1
fi
node "$root/tools/validate-gltf.mjs" "${files[@]}"
status=$?
case "$expect:$status" in
  pass:0 | fail:1) exit 0 ;;
  fail:0) echo "the validator accepted a broken file" >&2; exit 1 ;;
  *) exit 1 ;;
esac

#!/usr/bin/env bash
# Fails when a file under src/ or include/norva/ includes a header of a floor
# above its own, or one that is neither of a floor it may use nor exported
# (include/norva) nor a host header (norvacore/, corvane/). Prints each
# offending include as file:line. Usage: check-layers.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

# The floors of src/ and those below each one, lowest first. assetapi,
# streams, model and errors stand side by side at the bottom and use none of
# src/.
declare -A below=(
  [assetapi]=""
  [streams]=""
  [model]=""
  [errors]=""
  [assetio]="assetapi errors streams"
  [access]="assetio assetapi errors model streams"
  [convert]="access assetio assetapi errors model streams"
  [jsonexport]="convert access assetio assetapi errors model streams"
  [gltf]="convert access assetio assetapi errors model streams"
)
everywhere="norva norvacore corvane"

failures=0
check() {  # file, the folders it may include
  local file="$1" allowed=" $2 $everywhere "
  local number line target folder
  while IFS=: read -r number line; do
    target="${line#*\"}"
    target="${target%%\"*}"
    folder="${target%%/*}"
    if [[ "$target" != */* || "$allowed" != *" $folder "* ]]; then
      echo "${file#"$root"/}:$number: includes \"$target\"" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
}

for dir in "$root"/src/*/; do
  floor="$(basename "$dir")"
  if [[ -z "${below[$floor]+set}" ]]; then
    echo "src/$floor/: a folder without a floor; add it to ${BASH_SOURCE[0]##*/}" >&2
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r -d '' file; do
    check "$file" "$floor ${below[$floor]}"
  done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
while IFS= read -r -d '' file; do
  check "$file" ""
done < <(find "$root/include/norva" -type f -name '*.h' -print0)

if ((failures > 0)); then
  echo "layer check: $failures include(s) break the floors" >&2
  exit 1
fi
echo "layer check: every include keeps to its floor"

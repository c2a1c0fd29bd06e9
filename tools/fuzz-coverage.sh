#!/usr/bin/env bash
# Which lines of the library a fuzz corpus reaches: builds the corpus replays
# with clang's source coverage (preset "fuzz-coverage"), replays each target
# over its corpus folders and prints llvm-cov's summary of src/ and host/.
#
#   bash tools/fuzz-coverage.sh <target>=<folder>[,<folder>...] ...
#   e.g. bash tools/fuzz-coverage.sh blob_reader=build/fuzz/fuzz/work/blob_reader
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "usage: $0 <target>=<folder>[,<folder>...] ..." >&2; exit 2; }

NORVA_DEPS_FUZZ=1 bash tools/deps.sh
cmake --preset fuzz-coverage
cmake --build --preset fuzz-coverage
out=build/fuzz-coverage
temp="$(mktemp -d)"
trap 'rm -rf "$temp"' EXIT

for spec in "$@"; do
  name="${spec%%=*}"
  IFS=',' read -r -a folders <<< "${spec#*=}"
  rm -f "$out/$name"-*.profraw
  TMPDIR="$temp" LLVM_PROFILE_FILE="$out/$name-%p.profraw" "$out/fuzz/${name}_replay" "${folders[@]}" > /dev/null
  llvm-profdata merge -sparse "$out/$name"-*.profraw -o "$out/$name.profdata"
  objects=()
  while IFS= read -r library; do objects+=(-object "$library"); done < <(find "$out" -name 'lib*.so' | sort)
  for part in src host; do
    # Lines of src/ or of host/ alone: the other part, the fuzz code and the
    # system headers are left out.
    other="$PWD/host/"; [ "$part" = host ] && other="$PWD/src/"
    printf '%s %s/: ' "$name" "$part"
    llvm-cov report "$out/fuzz/${name}_replay" "${objects[@]}" -instr-profile="$out/$name.profdata" \
      -ignore-filename-regex="(/fuzz/|^/usr/|^$other)" 2> /dev/null |
      awk '$1 == "TOTAL" { printf "lines %s of %d, branches %s of %d, functions %s of %d\n", $10, $8, $13, $11, $7, $5 }'
  done
done

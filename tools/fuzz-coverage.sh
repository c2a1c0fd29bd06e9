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

bash tools/deps.sh --fuzz
cmake --preset fuzz-coverage
cmake --build --preset fuzz-coverage
out=build/fuzz-coverage
temp="$(mktemp -d)"
trap 'rm -rf "$temp"' EXIT

# The project's shared libraries that the replays load.
objects=()
while IFS= read -r library; do objects+=(-object "$library"); done < <(
  ldd "$out"/fuzz/*_replay | awk -v out="$(cd "$out" && pwd)" 'index($3, out) == 1 { print $3 }' | sort -u)

# Prints the summary of src/ and of host/ for a profile and the programs
# that made it.
report() {
  local label="$1" profile="$2"
  shift 2
  for part in src host; do
    # The other part, the fuzz code and the system headers are left out.
    local other="$PWD/host/"
    [ "$part" = host ] && other="$PWD/src/"
    printf '%s %s/: ' "$label" "$part"
    llvm-cov report "$@" "${objects[@]}" -instr-profile="$profile" \
      -ignore-filename-regex="(/fuzz/|^/usr/|^$other)" 2> /dev/null |
      awk '$1 == "TOTAL" { printf "lines %s of %d, branches %s of %d, functions %s of %d\n", $10, $8, $13, $11, $7, $5 }'
  done
}

profiles=()
programs=()
for spec in "$@"; do
  name="${spec%%=*}"
  IFS=',' read -r -a folders <<< "${spec#*=}"
  rm -f "$out/$name"-*.profraw
  TMPDIR="$temp" LLVM_PROFILE_FILE="$out/$name-%p.profraw" "$out/fuzz/${name}_replay" "${folders[@]}" > /dev/null
  llvm-profdata merge -sparse "$out/$name"-*.profraw -o "$out/$name.profdata"
  report "$name" "$out/$name.profdata" "$out/fuzz/${name}_replay"
  profiles+=("$out/$name.profdata")
  if [ ${#programs[@]} -eq 0 ]; then programs+=("$out/fuzz/${name}_replay"); else programs+=(-object "$out/fuzz/${name}_replay"); fi
done
if [ $# -gt 1 ]; then
  llvm-profdata merge -sparse "${profiles[@]}" -o "$out/all.profdata"
  report "all targets" "$out/all.profdata" "${programs[@]}"
fi

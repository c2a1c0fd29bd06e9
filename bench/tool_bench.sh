#!/usr/bin/env bash
# Times the tool's verbs on a library of many materials against their
# file-system floors, in one run:
#   pack      against tar cf of the library folder
#   unpack    against tar xf of that archive into an empty folder
#   inspect   against RapidJSON parsing the library's library.json
#             (json_parse_floor, built with the benchmarks)
# Each command runs once untimed (so that the files are in the page cache)
# and then RUNS times, alternating with its floor; the table gives the
# median wall time of each, their ratio and the largest resident set.
#
#   bench/tool_bench.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/release. MATERIALS (10000), TEXTURE_BYTES
# (16384) and RUNS (5) set the library's size and the repetitions; CPU pins
# every command to that processor (taskset), as measurements should be on
# a shared machine; WORK names the folder to work in (a new temporary
# folder by default, removed at the end). Needs GNU time (/usr/bin/time).
set -euo pipefail

build=${1:-build/release}
tool=$build/tools/norva-velmar
floor=$build/bench/json_parse_floor
materials=${MATERIALS:-10000}
texture_bytes=${TEXTURE_BYTES:-16384}
runs=${RUNS:-5}

for program in "$tool" "$floor"; do
  [ -x "$program" ] || { echo "tool_bench: $program is missing; build the release preset first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "tool_bench: needs GNU time at /usr/bin/time" >&2; exit 2; }

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
pin=()
if [ -n "${CPU:-}" ]; then pin=(taskset -c "$CPU"); fi

# The library: each material a Generic whose diffuse colour is a bitmap of
# its own, with a texture file of TEXTURE_BYTES random bytes.
library=$work/library
rm -rf "$library"
mkdir -p "$library/maps"
head -c $((materials * texture_bytes)) /dev/urandom |
  (cd "$library/maps" && split -b "$texture_bytes" -a 6 -d - m)
{
  printf '{"format": 1, "identifier": "tool-bench", "assets": [\n'
  for ((i = 0; i < materials; ++i)); do
    file=$(printf 'm%06d' "$i")
    [ "$i" -eq 0 ] || printf ',\n'
    printf '{"id": "bitmap%d", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [' "$i"
    printf '{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/%s"], "flags": 1}]},\n' "$file"
    printf '{"id": "material%d", "schema": "GenericSchema", "type": "materialappearance", "properties": [' "$i"
    printf '{"name": "generic_diffuse", "type": "texture", "connections": ["bitmap%d"]},' "$i"
    printf '{"name": "generic_glossiness", "type": "scalar", "values": [0.5]}]}' "$i"
  done
  printf '\n]}\n'
} > "$library/library.json"
library_bytes=$(du -sb "$library" | cut -f1)

# Runs a command once, printing "wall_seconds max_resident_kB".
measure() {
  local out=$work/time.out
  /usr/bin/time -o "$out" -f '%e %M' "${pin[@]}" "$@" > /dev/null 2>&1 || {
    echo "tool_bench: failed: $*" >&2
    exit 1
  }
  cat "$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# verb name, a preparation run before each timing (untimed), the command,
# the floor's preparation and the floor.
compare() {
  local name=$1 prepare=$2 command=$3 floor_prepare=$4 floor_command=$5
  local times=() floor_times=() peak=0 floor_peak=0 result
  eval "$prepare"; measure bash -c "$command" > /dev/null
  eval "$floor_prepare"; measure bash -c "$floor_command" > /dev/null
  for ((run = 0; run < runs; ++run)); do
    eval "$prepare"
    read -r wall rss < <(measure bash -c "$command")
    times+=("$wall")
    ((rss > peak)) && peak=$rss
    eval "$floor_prepare"
    read -r wall rss < <(measure bash -c "$floor_command")
    floor_times+=("$wall")
    ((rss > floor_peak)) && floor_peak=$rss
  done
  local time floor_time
  time=$(printf '%s\n' "${times[@]}" | median)
  floor_time=$(printf '%s\n' "${floor_times[@]}" | median)
  awk -v n="$name" -v t="$time" -v f="$floor_time" -v p="$peak" -v fp="$floor_peak" -v l="$library_bytes" 'BEGIN {
    printf "| %s | %.3f s | %.3f s | %.2f x | %.1f MiB (%.2f x the library) | %.1f MiB |\n",
           n, t, f, (f > 0 ? t / f : 0), p / 1024, p * 1024 / l, fp / 1024 }'
}

blob=$work/library.blob
archive=$work/library.tar
out=$work/out
echo "library: $materials materials, $((library_bytes / 1024 / 1024)) MiB; $runs runs each; medians"
echo
echo "| Verb | Tool | Floor | Ratio | Tool's peak resident | Floor's peak resident |"
echo "|---|---|---|---|---|---|"
compare "pack (floor: tar cf)" "rm -f '$blob'" "'$tool' pack '$library' -o '$blob'" \
  "rm -f '$archive'" "tar cf '$archive' -C '$library' ."
compare "unpack (floor: tar xf)" "rm -rf '$out'" "'$tool' unpack '$blob' -o '$out'" \
  "rm -rf '$out'; mkdir -p '$out'" "tar xf '$archive' -C '$out'"
compare "inspect (floor: RapidJSON parse of library.json)" ":" "'$tool' inspect '$library'" \
  ":" "'$floor' '$library/library.json'"

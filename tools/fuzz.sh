#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets (preset "fuzz", clang) and runs each
# one listed in build/fuzz/fuzz/targets.txt for the given number of seconds
# over its corpus. A crash, leak, timeout, out-of-memory or failed oracle
# fails the run; the input that caused it is left in
# build/fuzz/fuzz/findings/<target>/ (add it to fuzz/corpus/<target>/ once
# the fault is mended).
#
#   bash tools/fuzz.sh [seconds per target, default 60] [more libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

bash tools/deps.sh --fuzz
cmake --preset fuzz
cmake --build --preset fuzz

out=build/fuzz/fuzz
"$out/norva-fuzz-seeds" "$out/seeds"
# The targets' sandboxes go below this folder, on a memory file system when
# there is one: every input makes and removes a few files.
temp="$out/tmp"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then temp="$(mktemp -d /dev/shm/norva-fuzz.XXXXXX)"; fi
mkdir -p "$temp"
trap 'rm -rf "$temp"' EXIT

# The targets run side by side, as many at once as there are cores (each
# libFuzzer run uses one); each one's output is printed when it ends.
jobs="${NORVA_FUZZ_JOBS:-$(nproc)}"
logs="$temp/logs"
mkdir -p "$logs"
run_target() {  # name binary dictionary corpus
  local name="$1" binary="$2" dictionary="$3" corpus="$4"
  local work="$out/work/$name" findings="$out/findings/$name"
  mkdir -p "$work" "$findings" "$temp/$name"
  local folders
  IFS=';' read -r -a folders <<< "$corpus"
  # Leaks are looked for once, when the target ends (LeakSanitizer fails the
  # run then), not after every input: the host keeps the names it gave in an
  # extraction folder for the life of the process, so nearly every input
  # allocates for good and libFuzzer would scan the whole heap after each.
  # Host objects are counted after every input all the same (InputScope).
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -detect_leaks=0 -artifact_prefix="$findings/")
  if [ "$dictionary" != "-" ]; then options+=(-dict="$dictionary"); fi
  # New inputs go to the first folder (work); the corpus folders are only read.
  if ! TMPDIR="$temp/$name" ASAN_OPTIONS="malloc_context_size=10:${ASAN_OPTIONS:-}" \
       "$binary" "${options[@]}" "${extra[@]}" "$work" "${folders[@]}" > "$logs/$name.log" 2>&1; then
    echo "fuzz: $name FAILED; the input is in $findings" >> "$logs/$name.log"
    return 1
  fi
}
extra=("$@")

status=0
declare -A running=()  # pid -> target name
finish_one() {
  local pid done_status=0
  wait -n -p pid "${!running[@]}" || done_status=$?
  cat "$logs/${running[$pid]}.log"
  if ((done_status != 0)); then status=1; fi
  unset "running[$pid]"
}
while IFS=$'\t' read -r name binary dictionary corpus; do
  while ((${#running[@]} >= jobs)); do finish_one; done
  echo "fuzz: $name for ${seconds}s"
  run_target "$name" "$binary" "$dictionary" "$corpus" &
  running[$!]="$name"
done < "$out/targets.txt"
while ((${#running[@]} > 0)); do finish_one; done
if ((status != 0)); then echo "fuzz: a target failed; see its lines above" >&2; fi
exit "$status"

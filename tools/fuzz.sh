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

status=0
while IFS=$'\t' read -r name binary dictionary corpus; do
  work="$out/work/$name"
  findings="$out/findings/$name"
  mkdir -p "$work" "$findings"
  IFS=';' read -r -a folders <<< "$corpus"
  # Leaks are looked for once, when the target ends (LeakSanitizer fails the
  # run then), not after every input: the host keeps the names it gave in an
  # extraction folder for the life of the process, so nearly every input
  # allocates for good and libFuzzer would scan the whole heap after each.
  # Host objects are counted after every input all the same (InputScope).
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -detect_leaks=0 -artifact_prefix="$findings/")
  if [ "$dictionary" != "-" ]; then options+=(-dict="$dictionary"); fi
  echo "fuzz: $name for ${seconds}s"
  # New inputs go to the first folder (work); the corpus folders are only read.
  if ! TMPDIR="$temp" ASAN_OPTIONS="malloc_context_size=10:${ASAN_OPTIONS:-}" \
       "$binary" "${options[@]}" "$@" "$work" "${folders[@]}"; then
    echo "fuzz: $name FAILED; the input is in $findings" >&2
    status=1
  fi
done < "$out/targets.txt"
exit "$status"

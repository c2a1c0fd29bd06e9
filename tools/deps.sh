#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
#
#   deps.sh           what the libraries, the tool and the examples need
#   deps.sh --tests   that, and what the test suite and the benchmarks need
#   deps.sh --fuzz    that of the first line, and clang with libFuzzer for the fuzz targets
#
# Installing runs as root, or through sudo when it is available. With
# --tests it also makes the de_DE.UTF-8 locale (it enables that line in
# /etc/locale.gen and runs locale-gen): a locale with a decimal comma lets
# the export tests prove that number formatting ignores the process locale.
# That locale is optional: without root and without sudo a note says so and
# the tests skip that half.
set -euo pipefail

# pybind11 and the interpreter's headers: the Python module, which the
# package ships beside the libraries; pytest and tqdm: its tests.
build_packages=(cmake ninja-build g++ pkg-config libboost-filesystem-dev libcjson-dev libcli11-dev pybind11-dev python3-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev python3-pytest python3-tqdm)
locale_packages=(locales)
fuzz_packages=(clang libclang-rt-dev)

with_tests=0
with_fuzz=0
case "${1:-}" in
  "") ;;
  --tests) with_tests=1 ;;
  --fuzz) with_fuzz=1 ;;
  *) echo "usage: deps.sh [--tests|--fuzz]" >&2; exit 2 ;;
esac

missing_from() {  # prints the packages of the arguments that are not installed
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

can_be_root() { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

wanted=("${build_packages[@]}")
if ((with_tests)); then wanted+=("${test_packages[@]}"); fi
if ((with_fuzz)); then wanted+=("${fuzz_packages[@]}"); fi
mapfile -t missing < <(missing_from "${wanted[@]}")
locale_missing=0
if ((with_tests)) && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then locale_missing=1; fi
if ((locale_missing)) && can_be_root; then
  mapfile -t -O "${#missing[@]}" missing < <(missing_from "${locale_packages[@]}")
fi

if ((${#missing[@]} > 0)); then
  if ! can_be_root; then
    echo "deps: need root (or sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
  echo "deps: installing ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

if ((locale_missing)); then
  if ! can_be_root || [ ! -f /etc/locale.gen ] || ! command -v locale-gen >/dev/null; then
    echo "deps: note: the de_DE.UTF-8 locale is missing and cannot be made here (it needs root or sudo and" \
         "locale-gen); the tests that need a decimal comma skip that half" >&2
  else
    as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null ||
      echo "deps: note: locale-gen failed; the tests that need a decimal comma skip that half" >&2
  fi
fi

#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing, with one
# apt-get update for all that is asked at once.
#
#   deps.sh            what the libraries, the tool and the examples need
#   deps.sh --web      that, and Node.js with the pinned npm packages (npm ci):
#                      the glTF validator, and three.js and its bundler for
#                      the preview page, which is bundled at build time
#   deps.sh --tests    that, and what the test suite and the benchmarks need:
#                      GoogleTest, Google Benchmark, RapidJSON, Chromium for
#                      the browser test, Python with pytest
#   deps.sh --fuzz     clang with libFuzzer, for the fuzz targets
#   deps.sh --i386     the 32-bit Linux build: multilib and the :i386 packages
#   deps.sh --mingw    the 32-bit Windows build: MinGW-w64, wine and what the
#                      Windows dependencies are built with
#   deps.sh --all      every one of them (what CI needs)
#
# The flags combine. Installing runs as root, or through sudo when it is
# available. With --tests it also makes the de_DE.UTF-8 locale (it enables
# that line in /etc/locale.gen and runs locale-gen): a locale with a decimal
# comma lets the export tests prove that number formatting ignores the
# process locale. That locale is optional: without root and without sudo a
# note says so and the tests skip that half.
set -euo pipefail
cd "$(dirname "$0")/.."

# pybind11 and the interpreter's headers: the Python module, which the
# package ships beside the libraries; tqdm: the progress bar of its example,
# which its tests run.
build_packages=(cmake ninja-build g++ pkg-config ccache libboost-filesystem-dev libcjson-dev libcli11-dev libb2-dev
  libtinygltf-dev nlohmann-json3-dev libstb-dev pybind11-dev python3-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev python3 python3-dev python3-pytest python3-tqdm
  chromium)
locale_packages=(locales)
fuzz_packages=(clang libclang-rt-dev)
i386_packages=(g++-multilib libboost-filesystem-dev:i386 libcjson-dev:i386 libb2-dev:i386 libgtest-dev:i386
  libgmock-dev:i386 libbenchmark-dev:i386)
mingw_packages=(bison dpkg-dev xz-utils googletest autoconf automake libtool g++-mingw-w64-i686-posix wine
  wine32:i386)

with_web=0 with_tests=0 with_fuzz=0 with_i386=0 with_mingw=0
for flag in "$@"; do
  case "$flag" in
    --web) with_web=1 ;;
    --tests) with_tests=1 with_web=1 ;;
    --fuzz) with_fuzz=1 ;;
    --i386) with_i386=1 ;;
    --mingw) with_mingw=1 ;;
    --all) with_web=1 with_tests=1 with_fuzz=1 with_i386=1 with_mingw=1 ;;
    *) echo "usage: deps.sh [--web] [--tests] [--fuzz] [--i386] [--mingw] [--all]" >&2; exit 2 ;;
  esac
done

missing_from() {  # prints the packages of the arguments that are not installed
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

can_be_root() { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
# Waits for another apt or dpkg run to finish instead of failing.
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"; }

wanted=("${build_packages[@]}")
if ((with_tests)); then wanted+=("${test_packages[@]}"); fi
if ((with_web)); then
  # By command, not by package: a Node.js from elsewhere (one that brings its
  # own npm) conflicts with Debian's npm package and is kept.
  command -v node >/dev/null || wanted+=(nodejs)
  command -v npm >/dev/null || wanted+=(npm)
fi
if ((with_fuzz)); then wanted+=("${fuzz_packages[@]}"); fi
if ((with_i386)); then wanted+=("${i386_packages[@]}"); fi
if ((with_mingw)); then wanted+=("${mingw_packages[@]}"); fi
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
  if ((with_i386 || with_mingw)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386  # the :i386 packages and wine32
  fi
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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

# The npm packages, exactly as the lock file pins them; again only when the
# lock file is newer than the last install. Configure after this: the preview
# page is bundled where they are found.
if ((with_web)) && ! [ node_modules/.norva-installed -nt package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
  touch node_modules/.norva-installed
fi

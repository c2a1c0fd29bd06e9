#!/usr/bin/env bash
# CI job: the library and the whole suite cross-built for 32-bit Windows with
# MinGW-w64 (i686, posix threads), warnings as errors, the tests run under
# wine. Prints the skipped tests and their number.
#
# Debian packages no Windows builds of Boost.Filesystem, cJSON or libb2 (nor
# CLI11's headers where a Windows build finds them): they are built here from
# Debian's own source packages, and GoogleTest from /usr/src/googletest, into
# the user's cache folder (~/.cache/norva-velmar/mingw-i686, or below
# XDG_CACHE_HOME), which every clone on the machine shares. A rerun finds them
# there and builds them again only when a version or the recipe changed.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ci-common.sh

preset=ci-mingw-i686
target=i686-w64-mingw32
root=$PWD
deps="${XDG_CACHE_HOME:-$HOME/.cache}/norva-velmar/mingw-i686"
toolchain="$root/cmake/mingw-w64-i686.cmake"

bash tools/deps.sh --mingw

# The dependencies, from the versions this machine's Debian ships.
boost_package=$(apt-cache depends libboost-filesystem-dev | awk '/Depends:/ { print $2; exit }')
boost_version=$(apt-cache policy "$boost_package" | awk '/Candidate:/ { print $2 }')
cjson_version=$(apt-cache policy libcjson-dev | awk '/Candidate:/ { print $2 }')
cli11_version=$(apt-cache policy libcli11-dev | awk '/Candidate:/ { print $2 }')
b2_version=$(apt-cache policy libb2-dev | awk '/Candidate:/ { print $2 }')
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
compiler_version=$("$target-g++-posix" -dumpfullversion)
recipe=4  # raise when the way the dependencies are built changes
stamp="recipe $recipe; $boost_package $boost_version; cjson $cjson_version; cli11 $cli11_version; libb2 $b2_version;"
stamp+=" googletest $gtest_version;"
stamp+=" $target-g++-posix $compiler_version; prefix $deps"

build_dependencies() {
  local work="$deps-src"
  rm -rf "$deps" "$work"
  mkdir -p "$work"

  # Debian's source packages, through deb-src entries for Debian's own
  # archives that live only as long as this step.
  # Named for this run, so that runs from two checkouts never take each
  # other's entries away.
  local list=/etc/apt/sources.list.d/norva-ci-deb-src-$$.list
  local sources=/etc/apt/sources.list.d/norva-ci-deb-src-$$.sources
  trap 'as_root rm -f '"$list $sources"'' EXIT
  { grep -hE '^deb .*debian' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    sed 's/^deb /deb-src /' > "$work/deb-src.list"
  cat /dev/null /etc/apt/sources.list.d/*.sources 2>/dev/null | awk 'BEGIN { RS = ""; ORS = "" }
    /(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian/ {
      n = split($0, line, "\n")
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^Types:/) line[i] = "Types: deb-src"
        print line[i] "\n"
      }
      print "\n"
    }' > "$work/deb-src.sources"
  if [ -s "$work/deb-src.list" ]; then as_root cp "$work/deb-src.list" "$list"; fi
  if [ -s "$work/deb-src.sources" ]; then as_root cp "$work/deb-src.sources" "$sources"; fi
  apt_get update -qq
  (cd "$work" && apt-get source -qq "$boost_package=$boost_version" "libcjson-dev=$cjson_version" \
    "libcli11-dev=$cli11_version" "libb2-dev=$b2_version" >/dev/null)
  as_root rm -f "$list" "$sources"
  trap - EXIT
  apt_get update -qq

  # Boost: only the libraries the project links, built with b2 (made the way
  # Debian's own rules make it: the grammar is generated, not shipped).
  local boost
  boost=$(find "$work" -maxdepth 1 -type d -name 'boost1*' | head -n 1)
  (cd "$boost/tools/build" && bison -y -d -o src/engine/jamgram.cpp src/engine/jamgram.y)
  (cd "$boost" && ./bootstrap.sh --with-toolset=gcc >/dev/null)
  echo "using gcc : mingw : $target-g++-posix : <archiver>$target-ar <ranlib>$target-ranlib <rc>$target-windres ;" \
    > "$work/user-config.jam"
  (cd "$boost" && ./b2 -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -q -d0 --ignore-site-config \
    --user-config="$work/user-config.jam" --build-dir="$work/b2-build" --prefix="$deps" \
    --with-filesystem \
    toolset=gcc-mingw target-os=windows address-model=32 architecture=x86 threading=multi \
    link=shared runtime-link=shared variant=release install)

  # libb2 with its own autotools build (the source package ships none of
  # its generated files), static, so that no DLL of it has to be found.
  local b2
  b2=$(find "$work" -maxdepth 1 -type d -name 'libb2-*' | head -n 1)
  (cd "$b2" && autoreconf -fi >/dev/null 2>&1 &&
    ./configure -q --host="$target" CC="$target-gcc-posix" --prefix="$deps" --disable-shared --enable-static \
      --disable-openmp --disable-native --enable-fat=no >/dev/null &&
    make -s -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null && make -s install >/dev/null)

  # cJSON, CLI11 (headers only) and GoogleTest with their own CMake builds.
  local cjson
  cjson=$(find "$work" -maxdepth 1 -type d -name 'cjson-*' | head -n 1)
  cmake -S "$cjson" -B "$work/cjson-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=ON \
    -DENABLE_CJSON_TEST=OFF -DENABLE_CJSON_UTILS=OFF -DENABLE_CUSTOM_COMPILER_FLAGS=OFF >/dev/null
  cmake --build "$work/cjson-build" >/dev/null
  cmake --install "$work/cjson-build" >/dev/null
  local cli11
  cli11=$(find "$work" -maxdepth 1 -type d -name 'cli11-*' | head -n 1)
  cmake -S "$cli11" -B "$work/cli11-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$deps" -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF \
    -DCLI11_PRECOMPILED=OFF >/dev/null
  cmake --install "$work/cli11-build" >/dev/null
  cmake -S /usr/src/googletest -B "$work/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
  cmake --build "$work/googletest-build" >/dev/null
  cmake --install "$work/googletest-build" >/dev/null

  rm -rf "$work"
  echo "$stamp" > "$deps/stamp"
}

# Runs from two clones at once share the cache: one builds, the other waits.
mkdir -p "$(dirname "$deps")"
exec 9> "$deps.lock"
flock 9
if [ "$(cat "$deps/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "ci: building the Windows dependencies into $deps"
  build_dependencies
else
  echo "ci: Windows dependencies up to date in $deps"
fi
# The glTF floor's dependencies are headers alone: Debian's own (deps.sh
# installs them), copied where the cross build looks, which is never the
# build machine's /usr. Under the lock, like the rest of the prefix.
mkdir -p "$deps/include/stb"
cp -u /usr/include/tiny_gltf.h "$deps/include/"
cp -ru /usr/include/nlohmann "$deps/include/"
cp -u /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$deps/include/stb/"
exec 9>&-

cmake --preset "$preset" -DCMAKE_PREFIX_PATH="$deps"
cmake --build --preset "$preset"

# Windows finds DLLs beside the program: the compiler's runtime and the
# dependencies go where the build put its own.
bin="build/$preset/bin"
for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
  cp -u "$("$target-g++-posix" -print-file-name="$dll")" "$bin/"
done
cp -u "$deps"/bin/*.dll "$deps"/lib/*.dll "$bin/"

export WINEARCH=win32 WINEDEBUG=-all WINEPREFIX="$root/build/$preset/wine" WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1
# Wine hands its programs no TMP or TEMP of the environment it starts from:
# the suite's temporary folder, which it must leave as it found it, is set in
# the prefix instead.
temp="$(winepath -w "$root/build/$preset/test-temp")"
for variable in TMP TEMP; do
  wine reg add 'HKCU\Environment' /v "$variable" /t REG_SZ /d "$temp" /f >/dev/null 2>&1
done
# A crash must fail its test: wine's default debugger prints a backtrace
# and may end the program with exit code 0. With a debugger that does not
# exist, the program ends with a failing code.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ \
  /d "no-debugger" /f >/dev/null 2>&1
mkdir -p "build/$preset/test-temp"
results="build/$preset/test-results"
rm -rf "$results"
mkdir -p "$results"
GTEST_OUTPUT="xml:$(winepath -w "$root/$results")\\" ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
report_skips "$results" "$preset"

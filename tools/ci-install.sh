#!/usr/bin/env bash
# CI: the package as its users get it. Builds the libraries (preset
# "package": no tests, warnings as errors; or the preset given, such as "ci",
# whose build the README's test command has made already: any build installs
# the shipped form), installs them into a temporary prefix, MOVES the prefix
# elsewhere, then builds the examples against the moved prefix through
# find_package and runs them, and builds one again through pkg-config. Fails
# on any error, and when the moved tree does not find its own system library
# content.
#
#   ci-install.sh [preset, default package]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
preset="${1:-package}"
bash tools/deps.sh

work="$(mktemp -d "${TMPDIR:-/tmp}/norva-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
work="$(cd "$work" && pwd -P)"

cmake --preset "$preset" -DNORVA_WERROR=ON >/dev/null
cmake --build --preset "$preset"
cmake --install "build/$preset" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
prefix="$work/moved"

fail() { echo "ci-install: $*" >&2; exit 1; }

# What the tree holds, and what it must not.
version="$(sed -n 's/^#define NORVA_VELMAR_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' include/norva/Version.h |
           paste -sd.)"
[ -f "$prefix/share/norva-velmar/system/library.json" ] || fail "no system library content under share/"
[ -f "$prefix/lib/cmake/NorvaVelmar/NorvaVelmarConfigVersion.cmake" ] || fail "no CMake package version file"
[ -z "$(find "$prefix/include" -name Testing.h)" ] || fail "the test hooks' header was installed"
[ -f "$prefix/share/man/man1/norva-velmar.1" ] || fail "no manual page under share/man/man1"
[ -f "$prefix/share/bash-completion/completions/norva-velmar" ] || fail "no bash completion under share/"
# Before 1.0 the SONAME carries major and minor.
soversion="${version%.*}"
[ "${version%%.*}" = 0 ] || soversion="${version%%.*}"
for library in norva norva_framework corvane_platform; do
  [ -f "$prefix/lib/lib$library.so.$version" ] || fail "lib$library.so.$version is missing"
  soname="$(readelf -d "$prefix/lib/lib$library.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
  [ "$soname" = "lib$library.so.$soversion" ] || fail "lib$library.so has SONAME '$soname', not lib$library.so.$soversion"
  runpath="$(readelf -d "$prefix/lib/lib$library.so.$version" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
  [ "$runpath" = '$ORIGIN' ] || fail "lib$library.so runs with RUNPATH '$runpath', not \$ORIGIN"
done
# The installed tool runs from the moved tree, on the sample library.
tool="$prefix/bin/norva-velmar"
[ -x "$tool" ] || fail "the tool was not installed"
[ "$("$tool" --version)" = "norva-velmar $version" ] || fail "the tool gives another version than $version"
"$tool" check samples/library || fail "the installed tool refuses the sample library"
"$tool" pack samples/library -o "$work/sample.blob" >/dev/null || fail "the installed tool cannot pack the sample"
"$tool" unpack "$work/sample.blob" -o "$work/sample-images" >/dev/null || fail "the installed tool cannot unpack"
# The gallery page template, found beside the moved tool (it is built where
# the npm packages are installed).
if [ -d node_modules/three ]; then
  "$tool" preview samples/library -o "$work/gallery" >/dev/null || fail "the moved tool finds no preview page"
fi

# The examples through find_package, from the moved prefix only.
cmake -S examples -B "$work/examples" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
cmake --build "$work/examples"
ctest --test-dir "$work/examples" --output-on-failure
# The library must have found the content of the moved tree, not that of
# the source tree it was built from.
"$work/examples/unpack_blob_textures" "$work/unpack" | tee "$work/unpack.txt"
grep -qxF "system library: $prefix/share/norva-velmar/system/" "$work/unpack.txt" ||
  fail "the moved tree did not take its own system library content"

# The same through pkg-config.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion norva-velmar)" = "$version" ] || fail "pkg-config gives another version than $version"
flags="$(pkg-config --cflags --libs norva-velmar)"
echo "pkg-config: $flags"
# shellcheck disable=SC2086 # the flags are words
g++ -std=c++17 -Wall -Wextra -Werror -o "$work/export_material_json" "$root/examples/export_material_json.cpp" $flags \
  -Wl,-rpath,"$(pkg-config --variable=libdir norva-velmar)"
"$work/export_material_json" "$work/export"

# The Python module, from the moved tree alone: found through PYTHONPATH,
# its libraries through its RUNPATH, the system library content as the
# libraries find it, and none of the test hooks.
python_dir="$(find "$prefix/lib" -mindepth 2 -maxdepth 2 -type d -path '*/python3*/site-packages')"
[ -n "$python_dir" ] || fail "no Python folder under lib/"
module="$(find "$python_dir" -maxdepth 1 -name 'norva_velmar*.so')"
[ -f "$module" ] || fail "the Python module was not installed"
[ -f "$python_dir/norva_velmar.pyi" ] || fail "the Python module's stubs were not installed"
[ -z "$(find "$prefix" -name '_norva_velmar_testing*')" ] || fail "the tests' Python module was installed"
runpath="$(readelf -d "$module" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
[ "$runpath" = '$ORIGIN/../..' ] || fail "the Python module runs with RUNPATH '$runpath', not \$ORIGIN/../.."
env -u LD_LIBRARY_PATH PYTHONPATH="$python_dir" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 - "$prefix" "$version" "$work/python" <<'PYTHON' ||
import pathlib, sys
prefix, version, folder = pathlib.Path(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3])
import norva_velmar as nv
assert pathlib.Path(nv.__file__).parent.parent.parent.parent == prefix, nv.__file__
assert nv.__version__ == version, nv.__version__
# The system library of the moved tree gives the bitmap, with its image there.
bitmap = nv.new_asset("UnifiedBitmap")
style = nv.RenderStyle()
style.diffuse_texture = "checker"
document, files = nv.render_style_to_json(style, {"checker": bitmap})
assert files and all(pathlib.Path(f.full_path).is_relative_to(prefix) for f in files), [f.full_path for f in files]
with nv.Library("samples/library") as library:
    blob = nv.read_blob(nv.write_blob(library))
    assets = blob.extract(blob.asset_ids(), folder)
    assert [a.to_json()[0] for a in assets if a.type == "materialappearance"]
print(f"python: {nv.__file__} imports from the moved tree")
PYTHON
  fail "the moved Python module does not import or work"
echo "ci-install: the moved package builds and runs the examples, and its Python module imports"

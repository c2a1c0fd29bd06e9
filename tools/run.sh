#!/usr/bin/env bash
# The main job: install what is missing, build the libraries and the tool as
# they are installed (no tests, so neither GoogleTest nor Google Benchmark is
# needed) and run the tool end to end on the sample library
# (samples/library): check it, pack it into a blob, unpack the blob into a
# fresh folder, export its materials to JSON and to glTF (validated) and write
# their gallery page. The outputs go to
# build/sample-run/, made anew on every run; the last lines say where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --web
cmake --preset package >/dev/null
cmake --build --preset package --target norva-velmar
tool=./build/package/tools/norva-velmar
sample=samples/library
out=build/sample-run
rm -rf "$out"
mkdir -p "$out"

"$tool" check "$sample"
echo "== pack"
"$tool" pack "$sample" -o "$out/sample.blob"
echo "== unpack"
"$tool" unpack "$out/sample.blob" -o "$out/unpacked"
echo "== export-json"
"$tool" export-json "$sample" -o "$out/json"
"$tool" inspect "$out/sample.blob" >"$out/sample-blob.txt"
echo "== export-gltf"
"$tool" export-gltf "$sample" -o "$out/gltf"
"$tool" export-gltf "$sample" -o "$out/gltf" --binary
[ -d node_modules/gltf-validator ] || npm ci --no-audit --no-fund
node tools/validate-gltf.mjs "$out/gltf/library.gltf" "$out/gltf/library.glb"
echo "== preview"
"$tool" preview "$sample" -o "$out/gallery"

echo
echo "Outputs in $out/:"
echo "  sample.blob      the sample library packed into one blob, textures included"
echo "  sample-blob.txt  what the blob holds (norva-velmar inspect)"
echo "  unpacked/        the texture files unpacked from the blob"
echo "  json/            one material document and one file list per material"
echo "  gltf/            the materials on spheres as glTF (library.gltf with its images, library.glb)"
echo "  gallery/         the materials drawn on spheres; open in a browser: $out/gallery/index.html"

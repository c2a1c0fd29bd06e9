#!/usr/bin/env bash
# The layer check on small trees: each case adds one file to a clean tree and
# says whether the check must pass, and which file:line it must name if not.
# Usage: check-layers-test.sh path/to/check-layers.sh
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# path | content | expected: "pass" or the file:line the check must name
cases=(
  'src/access/Fine.cpp|#include "assetio/Reader.h"\n#include "model/Style.h"\n#include "streams/Stream.h"|pass'
  'src/jsonexport/Fine.cpp|#include "convert/Names.h"\n#include "norva/Api.h"\n#include <vector>|pass'
  'src/assetapi/Owners.h|#include "corvane/Api.h"\n#include "access/Handle.h"|src/assetapi/Owners.h:2'
  'src/assetio/Reader.cpp|#include "access/Handle.h"|src/assetio/Reader.cpp:1'
  'src/streams/Stream.cpp|  #  include "assetapi/Owners.h"|src/streams/Stream.cpp:1'
  'src/convert/Names.cpp|#include "jsonexport/Tree.h"|src/convert/Names.cpp:1'
  'src/model/Style.cpp|#include "Local.h"|src/model/Style.cpp:1'
  'include/norva/Api.h|#include "norvacore/Strings.h"\n#include "assetapi/Owners.h"|include/norva/Api.h:2'
  'src/extra/New.cpp|#include "norva/Api.h"|src/extra/'
)

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r path content expected <<<"$entry"
  tree="$work/tree"
  rm -rf "$tree"
  for floor in assetapi streams model assetio access convert jsonexport; do mkdir -p "$tree/src/$floor"; done
  mkdir -p "$tree/include/norva" "$(dirname "$tree/$path")"
  printf '%b\n' "$content" >"$tree/$path"
  status=0
  output="$(bash "$script" "$tree" 2>&1)" || status=$?
  if [[ "$expected" == pass ]]; then
    if ((status != 0)); then
      echo "FAIL $path: expected to pass, got: $output"
      failed=$((failed + 1))
    fi
  elif ((status == 0)) || [[ "$output" != *"$expected"* ]]; then
    echo "FAIL $path: expected a failure naming $expected, got ($status): $output"
    failed=$((failed + 1))
  fi
done
((failed == 0)) || exit 1
echo "layer check cases: all as expected"

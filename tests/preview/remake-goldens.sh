#!/usr/bin/env bash
# Makes the goldens of the browser test anew (tests/preview/goldens/) and the
# README's screenshot (docs/images/gallery.png), from the sample gallery as
# the given tool (default: the ci build's) writes it and Chromium draws it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tool="${1:-$root/build/ci/tools/norva-velmar}"
exec bash "$root/tests/preview/run-browser-test.sh" "$tool" "$root" --remake-goldens

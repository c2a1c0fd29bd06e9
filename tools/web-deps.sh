#!/usr/bin/env bash
# Installs what the preview page and its browser test need, when missing:
# Node.js and npm from Debian (Chromium too with --browser), then the pinned
# npm packages (npm ci) when node_modules is missing or older than the lock
# file. The preview page is bundled at build time, so run this before
# configuring.
#
#   web-deps.sh            Node.js, npm and the npm packages
#   web-deps.sh --browser  that, and Chromium for the browser test
set -euo pipefail
cd "$(dirname "$0")/.."

# By command, not by package: a Node.js from elsewhere (one that brings its
# own npm) conflicts with Debian's npm package and is kept.
missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
case "${1:-}" in
  "") ;;
  --browser) command -v chromium >/dev/null || missing+=(chromium) ;;
  *) echo "usage: web-deps.sh [--browser]" >&2; exit 2 ;;
esac
if ((${#missing[@]} > 0)); then
  as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
    echo "web-deps: need root (or sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
  echo "web-deps: installing ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi

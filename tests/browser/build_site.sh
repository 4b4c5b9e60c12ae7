#!/usr/bin/env bash
# Brings the browser site (build/web/site) up to date for the browser tests: scripts/web builds
# only what changed. Exit status 77 (the test is skipped) when emscripten is not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v emcc >/dev/null 2>&1; then
    echo "browser tests skipped: emscripten (emcc) is not installed; scripts/setup web installs it"
    exit 77
fi
exec scripts/web

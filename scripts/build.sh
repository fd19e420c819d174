#!/usr/bin/env bash
# Configures and builds KLOM. Usage: build.sh BUILD_DIR [extra cmake arguments]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build}; shift || true
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
# The Qt code generators skip their scan when only the source lists changed (a header with
# Q_OBJECT that arrived by a merge); dropping their stamps makes them look again.
find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$dir" -j "$(nproc)"

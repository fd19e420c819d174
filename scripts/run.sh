#!/usr/bin/env bash
# Installs what is missing of what KLOM needs (scripts/packages-run.txt), builds KLOM and
# starts it on the X11 display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" run
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# A first build leaves out the tests and benchmarks, whose libraries only the test command
# installs; a tree that scripts/test.sh built keeps them.
[ -f "$top/build/CMakeCache.txt" ] || args+=(-DKLOM_BUILD_TESTS=OFF -DKLOM_BUILD_BENCH=OFF)
"$top/scripts/build.sh" "$top/build" "${args[@]}"
exec "$top/build/monitor/klom"

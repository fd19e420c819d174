#!/usr/bin/env bash
# Installs what is missing, builds KLOM and runs the whole test suite: once as a normal
# build and once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
jobs=$(nproc)

# Locales the tests switch to, generated into the build tree (CI runs under C).
make_locales() {
  local dir=$1/locales
  mkdir -p "$dir"
  for l in de_DE en_GB fr_FR fi_FI en_US zh_CN ko_KR; do
    # localedef may warn (and exit 1) and still write the locale; only a locale that is not
    # there afterwards fails the run, instead of turning the tests that need it into skips.
    [ -f "$dir/$l.UTF-8/LC_CTYPE" ] || localedef -i "$l" -f UTF-8 "$dir/$l.UTF-8" 2>"$dir/$l.log" ||
      [ -f "$dir/$l.UTF-8/LC_CTYPE" ] || { cat "$dir/$l.log" >&2; echo "cannot generate the locale $l.UTF-8" >&2; return 1; }
  done
}

run_suite() {
  local dir=$1; shift
  "$top/scripts/build.sh" "$dir" "$@"
  make_locales "$dir"
  LOCPATH="$dir/locales" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

run_suite "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${KLOM_SKIP_SANITIZERS:-0}" != 1 ]; then
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKLOM_SANITIZE=ON -DKLOM_BUILD_BENCH=OFF
fi

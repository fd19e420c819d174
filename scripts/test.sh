#!/usr/bin/env bash
# Installs what is missing (what KLOM needs and the tests' peers), builds KLOM and runs the
# whole test suite: once as a normal build (build/) and once with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/). Run as root, it also runs the normal build's suite
# as the unprivileged user nobody (scripts/as-user.sh), so that the branches only a user takes
# are checked as well as those only root takes.
# Every suite runs even when an earlier one failed; the end gives a summary of each (passed,
# failed, skipped with the reasons) and the status is non-zero when any failed.
# Each suite runs with a temporary folder (TMPDIR) and a home (HOME) of its own; whatever the
# tests leave in them counts as a failure of the suite and is listed in the summary.
#   KLOM_SKIP_SANITIZERS=1  leaves out the sanitizer build
#   KLOM_SKIP_USER_SUITE=1  leaves out the run as nobody
#   KLOM_TEST_JOBS=N        tests run at once (default: the number of processors)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" test || exit
jobs=${KLOM_TEST_JOBS:-$(nproc)}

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

# What each suite left: its console output, its LastTest.log and a few lines for the summary.
results=$(mktemp -d /tmp/klom-test.XXXXXX)
chmod 0755 "$results"
trap 'rm -rf "$results"' EXIT
suites=0

# new_suite TITLE: the folder of the next suite's results.
new_suite() {
  suites=$((suites + 1))
  suite=$results/$(printf '%02d' "$suites")
  mkdir "$suite"
  echo "$1" >"$suite/title"
}

# build_tree DIR [cmake arguments]: builds and generates the locales; the seconds it took go
# to build_secs.
build_tree() {
  local dir=$1 start=$SECONDS; shift
  "$top/scripts/build.sh" "$dir" "$@" && make_locales "$dir"
  local rc=$?
  build_secs=$((SECONDS - start))
  return "$rc"
}

# run_ctest DIR [user]: runs the suite of DIR (as nobody with "user") into the current suite.
run_ctest() {
  local dir=$1 role=${2:-} start=$SECONDS rc
  # The suite's temporary folder is open to every user, as /tmp is (the peers that drop their
  # privileges keep their files there).
  mkdir -m 1777 "$suite/tmp"
  # A passed or skipped test's output is kept whole, so that the summary finds the reason of
  # a skip.
  local ctest=(ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
    --test-output-size-passed 262144)
  echo
  echo "=== $(cat "$suite/title")"
  if [ "$role" = user ]; then
    mkdir "$suite/user"
    chown nobody:nogroup "$suite/user"
    # The home is the one as-user.sh gives (and removes afterwards): it is looked at inside.
    KLOM_USER_ENV="LOCPATH KLOM_RESULTS TMPDIR" LOCPATH="$dir/locales" KLOM_RESULTS="$suite/user" \
      TMPDIR="$suite/tmp" "$top/scripts/as-user.sh" "$top" bash -c \
      '"$@"; rc=$?; cp "$0/Testing/Temporary/LastTest.log" "$KLOM_RESULTS/log"
       find "$HOME" -mindepth 1 -printf "home/%P\n" >"$KLOM_RESULTS/left"; exit $rc' \
      "$dir" "${ctest[@]}" 2>&1 | tee "$suite/out"
    rc=${PIPESTATUS[0]}
    mv "$suite/user/log" "$suite/log" 2>/dev/null
    mv "$suite/user/left" "$suite/left" 2>/dev/null
  else
    mkdir "$suite/home"
    TMPDIR="$suite/tmp" HOME="$suite/home" LOCPATH="$dir/locales" "${ctest[@]}" 2>&1 | tee "$suite/out"
    rc=${PIPESTATUS[0]}
    cp "$dir/Testing/Temporary/LastTest.log" "$suite/log" 2>/dev/null
    find "$suite/home" -mindepth 1 -printf 'home/%P\n' >"$suite/left"
  fi
  find "$suite/tmp" -mindepth 1 -printf 'tmp/%P\n' >>"$suite/left"
  echo "ran" >"$suite/status"
  echo "$rc" >"$suite/rc"
  local secs=$((SECONDS - start)) times=""
  [ "$build_secs" -gt 0 ] && times="build $((build_secs / 60))m$((build_secs % 60))s, "
  echo "${times}tests $((secs / 60))m$((secs % 60))s" >"$suite/times"
  return "$rc"
}

# The test programs also run as another user: the system's interpreter is one that every
# user may run (an interpreter under root's home is not).
python=()
[ -x /usr/bin/python3 ] && python=(-DPython3_EXECUTABLE=/usr/bin/python3)
me=$(id -un)
as_user=0
[ "$(id -u)" -eq 0 ] && [ "${KLOM_SKIP_USER_SUITE:-0}" != 1 ] && as_user=1

new_suite "plain build, as $me"
if build_tree "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLOM_BUILD_TESTS=ON -DKLOM_BUILD_BENCH=ON "${python[@]}"; then
  run_ctest "$top/build"
  if [ "$as_user" = 1 ]; then
    new_suite "plain build, as nobody"
    build_secs=0
    run_ctest "$top/build" user
  fi
else
  echo "the build failed, see its output above" >"$suite/status"
  [ "$as_user" = 1 ] && new_suite "plain build, as nobody" && echo "the build failed" >"$suite/status"
fi

if [ "${KLOM_SKIP_SANITIZERS:-0}" != 1 ]; then
  new_suite "sanitizer build, as $me"
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  if build_tree "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKLOM_SANITIZE=ON -DKLOM_BUILD_TESTS=ON -DKLOM_BUILD_BENCH=OFF "${python[@]}"; then
    run_ctest "$top/build-asan"
  else
    echo "the build failed, see its output above" >"$suite/status"
  fi
fi

interpreter=python3
[ -x /usr/bin/python3 ] && interpreter=/usr/bin/python3
"$interpreter" "$top/scripts/suite-summary.py" "$results"

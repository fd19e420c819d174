#!/usr/bin/env bash
# The tests that once left folders behind, each run with a temporary folder and a home of its
# own that must be empty again afterwards:
# - the kill points: every killed child made a test folder of its own and never removed it;
# - a window test with a fontconfig that keeps its cache in the home (as on a machine whose
#   system font cache is missing or out of date): the cache came back into the test's folder
#   after the folder was gone, through the HOME left pointing at it;
# - the private display: openbox wrote its log into the real home.
# Usage: test_leaves_nothing.sh TEST_COST TEST_MONITOR KLOM_X11_SH
set -u
cost=$1 monitor=$2 x11=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/klom-leaves-nothing.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/fonts.conf" <<'END'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts</dir><cachedir prefix="xdg">fontconfig</cachedir></fontconfig>
END
failed=0

# check WHAT COMMAND...: runs COMMAND with an empty TMPDIR and HOME, then lists what is left.
check() {
  local what=$1; shift
  local tmp=$work/tmp home=$work/home
  rm -rf "$tmp" "$home"
  mkdir -m 1777 "$tmp"
  mkdir -m 0755 "$home"
  env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_RUNTIME_DIR \
    TMPDIR="$tmp" HOME="$home" "$@" >"$work/out" 2>&1
  local rc=$? left
  left=$(cd "$work" && find tmp home -mindepth 1 | sort)
  if [ "$rc" -ne 0 ]; then
    echo "FAILED $what: the command ended with status $rc:"
    tail -n 20 "$work/out"
    failed=1
  elif [ -n "$left" ]; then
    echo "FAILED $what: left behind:"
    head -n 20 <<<"$left"
    failed=1
  else
    echo "ok $what"
  fi
}

check "the kill points" "$cost" --gtest_filter='KillPoints.*'
check "a window test with a font cache in the home" env FONTCONFIG_FILE="$work/fonts.conf" \
  QT_QPA_PLATFORM=offscreen "$monitor" --gtest_filter='Digital.IdleLookAtStart'
if command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  check "the private display with openbox" "$x11" true
else
  echo "skipped the private display: Xvfb and openbox are needed"
fi
exit "$failed"

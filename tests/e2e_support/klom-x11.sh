#!/usr/bin/env bash
# Runs COMMAND on a private X display: Xvfb on a free display number with the openbox window
# manager, both stopped when COMMAND ends. Usage: klom-x11.sh COMMAND [ARGS...]
# COMMAND gets DISPLAY; the exit status is COMMAND's. KLOM_X11_SCREEN sets the screen
# (default 1024x768x24); KLOM_X11_WM=none leaves the window manager out.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 64; }

work=$(mktemp -d "${TMPDIR:-/tmp}/klom-x11.XXXXXX")
xvfb_pid= wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the pipe once it accepts
# connections, so there is nothing to guess and nothing to wait for by time.
start_xvfb() {
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "${KLOM_X11_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
        3>"$work/displayfd" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    read -r -t 20 number <"$work/displayfd"
}
# Several servers starting at once on a loaded machine now and then fail to compile their
# keymap and end; a later start succeeds. Wait a little longer, and a random part, before each
# new attempt, so that servers that failed together do not start together again.
for attempt in 1 2 3 4 5 6; do
    start_xvfb && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    [ "$attempt" -lt 6 ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    sleep "$attempt.$((RANDOM % 10))"
done
export DISPLAY=":$number" KLOM_X11_INNER=1

if [ "${KLOM_X11_WM:-openbox}" != none ]; then
    # openbox with its defaults and no session of the user's: the config lives in $work, and
    # so do its home and cache (it writes its log there). It runs the --startup command once it
    # manages windows; before that a new one could be missed.
    mkdir -p "$work/config/openbox" "$work/home" "$work/cache"
    mkfifo "$work/wm-ready"
    exec 4<>"$work/wm-ready" # read-write: opening does not wait for the writer
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        openbox --sm-disable --startup "sh -c 'echo ready >$work/wm-ready'" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    read -r -t 20 -u 4 _ || { echo "openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 1; }
    exec 4<&-
fi

set +e
"$@"
status=$?
exit $status

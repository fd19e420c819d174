#!/usr/bin/env bash
# The end-to-end harness. Runs COMMAND in a private network and mount namespace that stands
# in for a machine on a dial-up line:
#   ppp0          a tun device, up, address 127.0.0.2/32; /sys is remounted so that
#                 /sys/class/net shows the namespace's devices
#   KLOM_SYSROOT  a fixture tree: etc/ppp/peers/isp1, run/, sys -> /sys
#   PATH          starts with the stand-in "pppd" (run "pppd call isp1"; SIGTERM hangs up)
#                 and "klom-push-traffic RX TX" (bytes in and out through ppp0)
#   --x11         also a private X display with openbox (klom-x11.sh); DISPLAY is set
# Usage: klom-e2e.sh [--x11] COMMAND [ARGS...]   (as root; otherwise in a user namespace)
# Also exported: KLOM_E2E_DIR (the fixture folder), PPPD_STANDIN_TUN=ppp0, and temporary
# XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR below KLOM_E2E_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

x11=0
if [ "${1:-}" = --x11 ]; then x11=1; shift; fi
[ $# -ge 1 ] || { echo "usage: $0 [--x11] COMMAND [ARGS...]" >&2; exit 64; }

if [ -z "${KLOM_E2E_INNER:-}" ]; then
    userns=()
    [ "$(id -u)" = 0 ] || userns=(-r)
    args=()
    [ $x11 = 1 ] && args=(--x11)
    exec unshare "${userns[@]}" -n -m --propagation private \
        env KLOM_E2E_INNER=1 "$0" "${args[@]}" "$@"
fi

mount -t sysfs sysfs /sys
ip link set lo up
ip tuntap add dev ppp0 mode tun multi_queue
ip addr add 127.0.0.2/32 dev ppp0
ip link set ppp0 up

dir=$(mktemp -d "${TMPDIR:-/tmp}/klom-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
root="$dir/root"
mkdir -p "$root/etc/ppp/peers" "$root/run" "$root/bin" "$dir/config" "$dir/data" "$dir/runtime"
chmod 0700 "$dir/runtime"
ln -s /sys "$root/sys"
printf '# stand-in peer of the end-to-end tests\nnoauth\n' >"$root/etc/ppp/peers/isp1"
ln -s "$here/pppd" "$root/bin/pppd"
ln -s "$here/klom-push-traffic" "$root/bin/klom-push-traffic"

export KLOM_SYSROOT="$root" KLOM_E2E_DIR="$dir" PPPD_STANDIN_TUN=ppp0
export PATH="$root/bin:$PATH"
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/runtime"

set +e
if [ $x11 = 1 ]; then
    "$here/klom-x11.sh" "$@"
else
    "$@"
fi
status=$?
# A stand-in left running would hold the namespace's tun open; end it with the command.
for f in "$root"/run/*.pid; do
    [ -f "$f" ] && kill "$(head -n1 "$f")" 2>/dev/null
done
exit $status

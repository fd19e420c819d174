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
# XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME below KLOM_E2E_DIR
# (the toolkit's libraries keep caches in the home).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

x11=0
if [ "${1:-}" = --x11 ]; then x11=1; shift; fi
[ $# -ge 1 ] || { echo "usage: $0 [--x11] COMMAND [ARGS...]" >&2; exit 64; }

# What the harness needs, said before anything fails with a bare "Permission denied".
need() {
    echo "klom-e2e: the end-to-end tests need $*" >&2
    exit 77
}
tun=/dev/net/tun

if [ -z "${KLOM_E2E_INNER:-}" ]; then
    [ -c "$tun" ] || need "the tun device $tun, which is missing (load the tun module: modprobe tun)"
    [ -r "$tun" ] && [ -w "$tun" ] ||
        need "read and write access to the tun device $tun ($(stat -c '%A %U:%G' "$tun"))"
    userns=()
    if [ "$(id -u)" = 0 ]; then
        probe=$(unshare -n -m true 2>&1) ||
            need "root with the right to make network and mount namespaces (CAP_SYS_ADMIN); unshare said: $probe"
    else
        userns=(-r)
        probe=$(unshare -r -n -m true 2>&1) ||
            need "root, or unprivileged user namespaces (as root: sysctl kernel.unprivileged_userns_clone=1 and user.max_user_namespaces above 0); unshare said: $probe"
    fi
    args=()
    [ $x11 = 1 ] && args=(--x11)
    exec unshare "${userns[@]}" -n -m --propagation private \
        env KLOM_E2E_INNER=1 "$0" "${args[@]}" "$@"
fi

out=$(mount -t sysfs sysfs /sys 2>&1) || need "to mount sysfs in its namespace; mount said: $out"
ip link set lo up
out=$(ip tuntap add dev ppp0 mode tun multi_queue 2>&1) ||
    need "to make the tun device ppp0 through $tun; ip said: $out"
ip addr add 127.0.0.2/32 dev ppp0
ip link set ppp0 up

dir=$(mktemp -d "${TMPDIR:-/tmp}/klom-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
root="$dir/root"
mkdir -p "$root/etc/ppp/peers" "$root/run" "$root/bin" "$dir/config" "$dir/data" "$dir/runtime" \
    "$dir/cache" "$dir/home"
chmod 0700 "$dir/runtime"
ln -s /sys "$root/sys"
printf '# stand-in peer of the end-to-end tests\nnoauth\n' >"$root/etc/ppp/peers/isp1"
ln -s "$here/pppd" "$root/bin/pppd"
ln -s "$here/klom-push-traffic" "$root/bin/klom-push-traffic"

export KLOM_SYSROOT="$root" KLOM_E2E_DIR="$dir" PPPD_STANDIN_TUN=ppp0
export PATH="$root/bin:$PATH"
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/runtime" \
    XDG_CACHE_HOME="$dir/cache" HOME="$dir/home"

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

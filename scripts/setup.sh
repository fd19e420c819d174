#!/usr/bin/env bash
# Installs the Debian packages that are missing, of one of two sets:
#   run   what building and running KLOM needs (packages-run.txt): scripts/run.sh
#   test  those and what the tests and benchmarks need on top (packages-test.txt):
#         scripts/test.sh
# The tests start private copies of their peers (dovecot, tinyproxy, cupsd, in.fingerd). The
# system services of these packages are left disabled and stopped when this script installed
# them: a machine keeps no POP3 server, proxy, print server or finger service it did not have.
# Usage: setup.sh run|test
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-}" in
run) lists=("$here/packages-run.txt") ;;
test) lists=("$here/packages-run.txt" "$here/packages-test.txt") ;;
*)
  echo "usage: setup.sh run|test" >&2
  exit 2
  ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

mapfile -t wanted < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)')
missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The packages that bring the peers' system services, and which of them this run installs.
servers=(dovecot-core tinyproxy cups-daemon fingerd)
new_servers=()
for p in "${servers[@]}"; do
  installed "$p" || new_servers+=("$p")
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# sudo resets the environment: the front end goes on the command line.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
[ -n "$sudo" ] && apt=(sudo "${apt[@]}")
"${apt[@]}" update -q
# Installing dovecot, tinyproxy or cups must not start their system services.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
  $sudo chmod +x /usr/sbin/policy-rc.d
  trap '$sudo rm -f /usr/sbin/policy-rc.d' EXIT
fi
# An install that fails half way may have set up a server all the same; it is disabled below
# like the others, since the next run would take it for one the machine had before.
status=0
"${apt[@]}" install -y -q --no-install-recommends "${missing[@]}" || status=$?

# Their packages enable them for the next boot all the same: disable and stop what came now.
systemd_running=0
[ -d /run/systemd/system ] && systemd_running=1
for p in "${new_servers[@]}"; do
  installed "$p" || continue
  mapfile -t units < <(dpkg -L "$p" | sed -n -E 's#^/(usr/)?lib/systemd/system/([^/@]+\.(service|socket|path|timer))$#\2#p')
  if [ ${#units[@]} -gt 0 ] && command -v systemctl >/dev/null; then
    # Without a running systemd (a container) this still removes the links of the next boot.
    $sudo systemctl disable --quiet "${units[@]}" 2>/dev/null || true
    [ "$systemd_running" = 1 ] && { $sudo systemctl stop "${units[@]}" || true; }
  fi
  # SysV scripts, for a machine started without systemd.
  for script in $(dpkg -L "$p" | grep -E '^/etc/init\.d/[^/]+$'); do
    $sudo update-rc.d "$(basename "$script")" disable >/dev/null 2>&1 || true
    [ "$systemd_running" = 1 ] || $sudo "$script" stop >/dev/null 2>&1 || true
  done
  # in.fingerd is served by an inetd, where one is installed.
  if [ "$p" = fingerd ] && command -v update-inetd >/dev/null; then
    $sudo update-inetd --disable finger >/dev/null 2>&1 || true
  fi
  echo "setup.sh: the system service of $p is left disabled (the tests start their own)"
done
exit "$status"

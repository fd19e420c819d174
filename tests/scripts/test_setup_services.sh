#!/usr/bin/env bash
# scripts/setup.sh with stand-ins for apt-get, dpkg, dpkg-query and systemctl: the system
# service of a test peer that this run installed is disabled, also when the install failed half
# way after setting it up, and one the machine had before is left alone.
# Usage: test_setup_services.sh PATH/TO/scripts (as root, in a private mount namespace whose
# /usr/sbin is an overlay, so that the real policy-rc.d is never touched; else status 77).
set -u
scripts=$1
[ "$(id -u)" -eq 0 ] || { echo "the stand-in install runs as root only"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/klom-setup-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'END'
#!/bin/bash
grep -qx -- "${@: -1}" "$KLOM_STATE" && printf 'install ok installed' || exit 1
END
cat >"$work/bin/apt-get" <<'END'
#!/bin/bash
[ "$1" = install ] || exit 0
grep -qx dovecot-core "$KLOM_STATE" || echo dovecot-core >>"$KLOM_STATE"
exit "$KLOM_APT_STATUS"
END
cat >"$work/bin/dpkg" <<'END'
#!/bin/bash
[ "$2" = dovecot-core ] && printf '/lib/systemd/system/dovecot.service\n/lib/systemd/system/dovecot.socket\n'
exit 0
END
cat >"$work/bin/systemctl" <<'END'
#!/bin/bash
echo "systemctl $*" >>"$KLOM_CALLS"
END
chmod +x "$work"/bin/*

failed=0
# what, dovecot-core there before, the install's status, setup's status wanted, disabled wanted
while IFS='|' read -r what before apt wanted disabled; do
  state=$work/state calls=$work/calls
  mkdir -p "$work/layer"
  grep -hv -E '^\s*(#|$)' "$scripts/packages-run.txt" "$scripts/packages-test.txt" | grep -v '^dovecot' >"$state"
  [ "$before" = yes ] && echo dovecot-core >>"$state"
  : >"$calls"
  KLOM_STATE=$state KLOM_CALLS=$calls KLOM_APT_STATUS=$apt unshare -m --propagation private sh -c '
    mount -t tmpfs klom-setup-test "$0" && mkdir "$0/u" "$0/w" &&
    mount -t overlay klom-setup-test -o "lowerdir=/usr/sbin,upperdir=$0/u,workdir=$0/w" /usr/sbin &&
    PATH="$1:$PATH" bash "$2/setup.sh" test >/dev/null' "$work/layer" "$work/bin" "$scripts" 2>&1
  rc=$?
  got=no
  grep -q '^systemctl disable .*dovecot.service' "$calls" && got=yes
  if [ "$rc" != "$wanted" ] || [ "$got" != "$disabled" ]; then
    echo "FAILED $what: setup.sh status $rc (wanted $wanted), disabled $got (wanted $disabled)"
    failed=1
  fi
done <<'CASES'
installed now|no|0|0|yes
installed now by an install that then failed|no|100|100|yes
there before|yes|0|0|no
CASES
[ "$failed" = 0 ] && echo "ok"
exit "$failed"

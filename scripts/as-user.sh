#!/usr/bin/env bash
# Runs a command as the unprivileged user nobody on this checkout, at the checkout's own
# absolute paths (the test programs carry them compiled in). Run it as root.
#
# In a private mount namespace:
# - the checkout is seen through an overlay whose files nobody owns and whose changes go to a
#   tmpfs, so nobody can write what ctest and the tests write into the build tree;
#   the sanitizer build (build-asan/) and .git keep their owner, as nobody has no use for them;
# - the folders above the checkout that nobody may not enter (root's home, mode 0700) are
#   covered by a tmpfs that holds only the way down to the checkout.
# Nothing of the user's own folders is changed; the namespace and its mounts end with the
# command, and the scratch folder under /tmp is removed.
#
# Usage: as-user.sh CHECKOUT COMMAND [ARGS...]
# The command gets a clean environment: PATH, HOME and XDG_RUNTIME_DIR of its own, and LANG,
# LC_ALL, TZ, TERM, CI and the variables named in KLOM_USER_ENV (space-separated) passed on.
set -euo pipefail
user=nobody
group=nogroup
as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups --inh-caps=-all)

if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || { echo "as-user.sh: run it as root" >&2; exit 2; }
  [ $# -ge 2 ] || { echo "usage: as-user.sh CHECKOUT COMMAND [ARGS...]" >&2; exit 2; }
  # Outside every folder that the tmpfs may cover: /tmp is open to everyone.
  scratch=$(mktemp -d /tmp/klom-user.XXXXXX)
  chmod 0755 "$scratch"
  rc=0
  unshare --mount --propagation private -- "$(readlink -f "$0")" --inside "$scratch" "$@" || rc=$?
  # The namespace's mounts (the checkout's bind among them) end with it; should one still be
  # seen here, the scratch folder is left as it is rather than emptied through it.
  if mountpoint -q "$scratch/lower" || mountpoint -q "$scratch/layer"; then
    echo "as-user.sh: $scratch is still mounted; left as it is" >&2
  else
    rm -rf "$scratch"
  fi
  exit "$rc"
fi

scratch=$2
# The folders on the way as they lie on disk: a symbolic link to the checkout then still
# leads to it.
top=$(cd "$3" && pwd -P)
shift 3

# The overlay: nobody owns every file of the checkout's view. With metacopy only the owner is
# copied up, not the contents; a kernel without it copies up only the folders, and the files
# then need to be readable by others (they are, under the usual umask 022).
# The changes live on a tmpfs of their own, which can hold an overlay's upper layer where /tmp
# cannot (a container whose /tmp is itself an overlay).
layer=$scratch/layer
mkdir "$layer"
mount -t tmpfs -o mode=0755 klom-layer "$layer"
mkdir "$layer/upper" "$layer/work"
# The overlay's options separate their paths by "," and ":", which a checkout's path may hold:
# the checkout is named to it through a bind mount at a path of the scratch folder's own.
lower=$scratch/lower
mkdir "$lower"
mount --bind "$top" "$lower"
if mount -t overlay klom-user -o "lowerdir=$lower,upperdir=$layer/upper,workdir=$layer/work,metacopy=on" "$top" 2>/dev/null; then
  mine=()
else
  mount -t overlay klom-user -o "lowerdir=$lower,upperdir=$layer/upper,workdir=$layer/work" "$top"
  mine=(-type d)
fi
find "$top" \( -path "$top/build-asan" -o -path "$top/.git" \) -prune -o "${mine[@]}" -print0 |
  xargs -0 -r chown -h "$user:$group"

# The topmost folder above the checkout that nobody may not enter.
closed=""
path=""
IFS=/ read -ra parts <<<"${top#/}"
for part in "${parts[@]:0:${#parts[@]}-1}"; do
  path="$path/$part"
  if ! "${as_user[@]}" test -x "$path"; then
    closed=$path
    break
  fi
done
if [ -n "$closed" ]; then
  # The checkout's overlay, held by a descriptor while the tmpfs covers the way to it.
  exec {held}<"$top"
  mount -t tmpfs -o mode=0755,size=1m klom-user "$closed"
  mkdir -p "$top"
  # -c: the descriptor's own folder, not the path it names (that path now leads into the tmpfs).
  mount -c --rbind "/proc/self/fd/$held" "$top"
  exec {held}<&-
fi

# The tun device open to every user, as Debian's udev leaves it (mode 0666): the end-to-end
# tests' stand-in line needs it, and some machines keep it for root alone. Only this
# namespace sees the open node.
tun=/dev/net/tun
if [ -c "$tun" ] && ! "${as_user[@]}" test -r "$tun" -a -w "$tun"; then
  mkdir "$scratch/dev"
  mount -t tmpfs -o mode=0755,size=64k klom-dev "$scratch/dev"
  read -r major minor < <(stat -c '%t %T' "$tun")
  mknod -m 0666 "$scratch/dev/tun" c "$((16#$major))" "$((16#$minor))"
  mount --bind "$scratch/dev/tun" "$tun"
fi

home="$scratch/home"
run="$scratch/run"
mkdir -m 0755 "$home"
mkdir -m 0700 "$run"
chown "$user:$group" "$home" "$run"
env=(PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME="$home" XDG_RUNTIME_DIR="$run"
  USER="$user" LOGNAME="$user")
for name in LANG LC_ALL TZ TERM CI ${KLOM_USER_ENV:-}; do
  [ -n "${!name+x}" ] && env+=("$name=${!name}")
done
cd "$top"
exec "${as_user[@]}" env -i "${env[@]}" "$@"

#!/usr/bin/env bash
# scripts/as-user.sh on a checkout that nobody may not reach, whose path holds a space, a comma
# and a colon: nobody reads its files and writes into its build tree, and the real tree is left
# as it was. Usage: test_as_user.sh PATH/TO/as-user.sh (as root; skipped, status 77, otherwise).
set -u
as_user=$1
[ "$(id -u)" -eq 0 ] || { echo "as-user.sh runs as root only"; exit 77; }
base=$(mktemp -d "${TMPDIR:-/tmp}/klom-as-user-test.XXXXXX")
trap 'rm -rf "$base"' EXIT
closed="$base/a closed, folder"
top="$closed/the check:out"
mkdir -p "$top/build"
chmod 0700 "$closed"
echo "kept" >"$top/file"
chmod 0600 "$top/file"
said=$(bash "$as_user" "$top" sh -c 'id -un; cat file; touch build/new && echo wrote' 2>&1)
rc=$?
expected=$'nobody\nkept\nwrote'
if [ "$rc" -ne 0 ] || [ "$said" != "$expected" ]; then
  echo "as-user.sh ended with status $rc and said:"
  echo "$said"
  exit 1
fi
if [ -e "$top/build/new" ] || [ "$(stat -c %U "$top/file")" != root ]; then
  echo "the real tree was changed"
  exit 1
fi
echo "ok"

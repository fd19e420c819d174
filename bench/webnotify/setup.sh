#!/bin/sh
# The peers of the web page check's benchmark, which the test suite does not need: Debian's
# urlwatch (the same pages checked by another program) and python3 for the slow server.
set -e
missing=""
for p in urlwatch python3; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi

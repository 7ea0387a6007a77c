#!/bin/sh
# The world hall of fame's server under load and killed mid-load, on loopback only: builds
# the server, the headless program and the archive (build/), then runs bench/server_load.py
# (5,000 records from 200 clients while 50 read the hall; SQLite, PostgreSQL with two
# servers, and SIGKILL with a restart). Words are passed on to it (--help lists them).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
[ -d build ] || cmake --preset default >/dev/null
cmake --build build -j"${TQ_JOBS:-4}" --target tqworm-server tqworm-headless tq_archive >/dev/null
exec python3 bench/server_load.py "$@"

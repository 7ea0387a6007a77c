#!/bin/sh
# Sets up, builds and runs tqworm on Debian 12.
#   ./build.sh play    build, then start the game
#   ./build.sh test    build, then run the whole test suite (also under the sanitizers)
#   ./build.sh deps    only install the Debian packages
set -e
cd "$(dirname "$0")"

PACKAGES="cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libfreetype-dev \
fonts-dejavu-core console-setup-linux libgtest-dev libbenchmark-dev"

deps() {
    missing=""
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" = 0 ]; then
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
    else
        echo "tqworm needs these Debian packages; install them with:" >&2
        echo "  sudo apt-get install -y$missing" >&2
        exit 1
    fi
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}

case "${1:-play}" in
    deps) deps ;;
    play)
        deps
        build default
        shift || true
        exec ./build/bin/tqworm "$@"
        ;;
    test)
        deps
        build default
        ctest --preset default
        build asan
        ASAN_OPTIONS=detect_leaks=0 ctest --preset asan
        ;;
    *) echo "usage: ./build.sh play|test|deps" >&2; exit 2 ;;
esac

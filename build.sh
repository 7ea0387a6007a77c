#!/bin/sh
# Sets up, builds and runs tqworm on Debian 12.
#   ./build.sh play    build, then start the game
#   ./build.sh test    build, then run the whole test suite (also under the sanitizers)
#   ./build.sh deps    only install the Debian packages
set -e
cd "$(dirname "$0")"

PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libsdl2-dev libpng-dev \
libfreetype-dev fonts-dejavu-core console-setup-linux libgtest-dev libbenchmark-dev"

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

# Builds the libFuzzer targets with clang and runs each briefly from an empty corpus.
fuzz_smoke() {
    if ! command -v clang++ >/dev/null 2>&1; then
        echo "fuzz: clang++ not found, skipping the fuzz smoke run" >&2
        return 0
    fi
    build fuzz
    top=$(pwd)
    pids=""
    for f in build-fuzz/bin/*_fuzz; do
        [ -x "$f" ] || continue
        dir=$(mktemp -d)
        (cd "$dir" && ASAN_OPTIONS=detect_leaks=0 "$top/$f" -max_total_time=15 -rss_limit_mb=2048 -print_final_stats=1 \
            >"$dir/fuzz.log" 2>&1 || { echo "fuzz: $f failed"; tail -n 40 "$dir/fuzz.log"; exit 1; }
         echo "fuzz: $(basename "$f") ok, $(grep -o 'stat::number_of_executed_units: *[0-9]*' \
            "$dir/fuzz.log" | grep -o '[0-9]*$' || echo '?') runs"
         rm -rf "$dir") &
        pids="$pids $!"
    done
    status=0
    for p in $pids; do wait "$p" || status=1; done
    return $status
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
        fuzz_smoke
        ;;
    *) echo "usage: ./build.sh play|test|deps" >&2; exit 2 ;;
esac

#!/bin/sh
# Sets up, builds and runs tqworm on Debian 12.
#   ./build.sh play    build, then start the game
#   ./build.sh test    build, then run the whole test suite (also under the sanitizers)
#   ./build.sh deps    only install the Debian packages
set -e
cd "$(dirname "$0")"

PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libsdl2-dev libpng-dev \
libfreetype-dev fonts-dejavu-core console-setup-linux libgtest-dev libbenchmark-dev"

# apt-get that waits while another program (an unattended upgrade, a software centre)
# holds the package manager's lock, instead of failing at once; gives up after 15 minutes.
apt_patient() {
    export DEBIAN_FRONTEND=noninteractive
    log=$(mktemp)
    waited=0
    while :; do
        { rc=0; apt-get -o DPkg::Lock::Timeout=60 "$@" 2>&1 || rc=$?; echo "$rc" >"$log.rc"; } |
            tee "$log"
        rc=$(cat "$log.rc")
        if [ "$rc" = 0 ] || ! grep -q -e 'Could not get lock' -e 'Unable to acquire' \
            -e 'Unable to lock' "$log" || [ "$waited" -ge 900 ]; then
            rm -f "$log" "$log.rc"
            return "$rc"
        fi
        echo "build.sh: the package manager is busy; waiting for it..." >&2
        sleep 10
        waited=$((waited + 10))
    done
}

deps() {
    missing=""
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" = 0 ]; then
        apt_patient update -q
        apt_patient install -y -q $missing
    else
        echo "tqworm needs these Debian packages; install them with:" >&2
        echo "  sudo apt-get install -y$missing" >&2
        exit 1
    fi
}

# build PRESET [CMAKE_OPTIONS]: the test command builds with warnings as errors, play does not.
build() {
    preset=$1
    shift
    cmake --preset "$preset" -DTQ_WERROR=OFF "$@" >/dev/null
    cmake --build --preset "$preset"
}

# Builds the libFuzzer targets with clang and runs each briefly from an empty corpus.
fuzz_smoke() {
    if ! command -v clang++ >/dev/null 2>&1; then
        echo "fuzz: clang++ not found, skipping the fuzz smoke run" >&2
        return 0
    fi
    build fuzz -DTQ_WERROR=ON
    top=$(pwd)
    pids=""
    for f in build-fuzz/bin/*_fuzz; do
        [ -x "$f" ] || continue
        dir=$(mktemp -d)
        # A relative corpus folder, as a fuzzing campaign passes it.
        (cd "$dir" && mkdir corpus && ASAN_OPTIONS=detect_leaks=0 "$top/$f" corpus -max_total_time=15 \
            -rss_limit_mb=2048 -print_final_stats=1 \
            >"$dir/fuzz.log" 2>&1 || { echo "fuzz: $f failed"; tail -n 40 "$dir/fuzz.log"; exit 1; }
         echo "fuzz: $(basename "$f") ok, $(grep -o 'stat::average_exec_per_sec: *[0-9]*' \
            "$dir/fuzz.log" | grep -o '[0-9]*$' || echo '?') runs/s"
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
        build default -DTQ_WERROR=ON
        ctest --preset default
        build asan -DTQ_WERROR=ON
        ASAN_OPTIONS=detect_leaks=0 ctest --preset asan
        fuzz_smoke
        ;;
    *) echo "usage: ./build.sh play|test|deps" >&2; exit 2 ;;
esac

#!/bin/sh
# Sets up, builds and runs tqworm on Debian 12.
#   ./build.sh play    build (into build-play/), then start the game
#   ./build.sh test    build, then run the whole test suite (also under the sanitizers)
#   ./build.sh web     build the WebAssembly page into build-web/site/
#   ./build.sh serve   build it, then serve it on http://127.0.0.1:8000/ for a local try
#   ./build.sh deb     build the release preset and make the Debian package from it
#   ./build.sh windows cross-build the 64-bit Windows programs into build-win/bin/
#   ./build.sh deps    only install the Debian packages
set -e
cd "$(dirname "$0")"

PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libsdl2-dev libpng-dev \
libfreetype-dev fonts-dejavu-core console-setup-linux libgtest-dev libbenchmark-dev \
dpkg-dev file desktop-file-utils"
# The Debian package's checks (the test command runs them too).
DEB_PACKAGES="lintian appstream"
# The SDL build's picture measured on common screens (tests/sdl_screens.sh).
SCREEN_PACKAGES="xvfb openbox xdotool x11-apps python3"
# The web build and its browser test (node and npm come with emscripten's node, or as
# Debian's own where none is installed).
WEB_PACKAGES="emscripten node-acorn binaryen chromium python3"
command -v npm >/dev/null 2>&1 || WEB_PACKAGES="$WEB_PACKAGES npm"
# Emscripten's optimiser finds Debian's acorn here.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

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
    for p in $PACKAGES ${1:-}; do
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

# build PRESET [CMAKE_OPTIONS]. Each preset has its own folder and flags (warnings are errors
# in all but play and release), so switching between play and test rebuilds nothing.
build() {
    preset=$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset"
}

# The web page needs the native build's archive (its packer runs natively).
build_web() {
    deps "$WEB_PACKAGES"
    build default
    build web
}

# The page in Debian's chromium, headless, driven by playwright-core from tests/web/.
web_test() {
    build_web
    if [ ! -d tests/web/node_modules/playwright-core ] ||
        [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
        (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
    fi
    node tests/web/browser_test.js
}

# The Windows build: mingw-w64, wine for its tests, NSIS for the installer; Xvfb, xdotool, xwd
# (x11-apps) and python3 for the windowed test.
WIN_PACKAGES="g++-mingw-w64-x86-64-posix wine wine64 nsis zip xvfb xdotool x11-apps python3"
WIN_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tqworm/win64"

# Cross-builds the libraries once (cached by version), then the programs, their tests and the
# packages; the archive and the icon come from the native build.
build_windows() {
    deps "$WIN_PACKAGES"
    build default "$@"
    prefixes=$(TQ_WIN_CACHE="$WIN_CACHE" sh dist/windows/cross_deps.sh \
        "$(pwd)/dist/windows/mingw64.cmake" | tr '\n' ';')
    fresh=""
    # A changed library prefix (a new Debian version) needs a new configuration.
    [ "$(cat build-win/.prefixes 2>/dev/null)" = "$prefixes" ] || fresh=--fresh
    cmake --preset windows $fresh -DTQ_WIN_PREFIXES="$prefixes" "$@" >/dev/null
    echo "$prefixes" >build-win/.prefixes
    cmake --build --preset windows
}

# Whether the Windows build can be made and tested here (else the test says what it skips).
windows_ready() {
    for c in x86_64-w64-mingw32-g++-posix wine makensis zip Xvfb xdotool xwd python3; do
        if ! command -v "$c" >/dev/null 2>&1; then
            echo "build.sh: $c is missing: skipping the Windows build and its tests under wine" \
                "(install: $WIN_PACKAGES)" >&2
            return 1
        fi
    done
}

# The wine prefix the tests share, made once before they start in parallel (wine's first
# start takes a while).
wine_prefix_ready() {
    prefix="${TQ_WINEPREFIX:-$WIN_CACHE/wineprefix}"
    if [ ! -f "$prefix/system.reg" ]; then
        echo "build.sh: making the wine prefix $prefix (once)"
        dist/windows/wine_run.sh wineboot -i >/dev/null 2>&1 || true
    fi
    # One wine server for the whole run: by itself it ends a few seconds after its last
    # program, and a test starting in that moment fails with "Connection reset by peer".
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix wineserver -p
    trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true' EXIT
}

# The Windows build's own tests under wine (the unit tests, the windowed program on a bare
# X server, the installer).
windows_test() {
    ctest --preset windows
}

# Builds the libFuzzer targets with clang and runs each briefly from the seeds that
# fuzz/seeds.sh makes of the built content (the deep targets, which play long, are for
# campaigns: fuzz/campaign.sh); prints each target's runs per second.
fuzz_smoke() {
    if ! command -v clang++ >/dev/null 2>&1; then
        echo "fuzz: clang++ not found, skipping the fuzz smoke run" >&2
        return 0
    fi
    build fuzz -DTQ_WERROR=ON
    top=$(pwd)
    seeds=$(mktemp -d)
    sh fuzz/seeds.sh build-fuzz "$seeds"
    pids=""
    for f in build-fuzz/bin/*_fuzz; do
        [ -x "$f" ] || continue
        case $f in *_deep_fuzz) continue ;; esac
        t=$(basename "$f")
        mkdir -p "$seeds/$t"
        dir=$(mktemp -d)
        # A relative corpus folder, as a fuzzing campaign passes it.
        (cd "$dir" && mkdir corpus && ASAN_OPTIONS=detect_leaks=0 "$top/$f" corpus "$seeds/$t" \
            -max_total_time=15 -rss_limit_mb=2048 -print_final_stats=1 \
            >"$dir/fuzz.log" 2>&1 || { echo "fuzz: $f failed"; tail -n 40 "$dir/fuzz.log"; exit 1; }
         echo "fuzz: $t ok, $(grep -o 'stat::average_exec_per_sec: *[0-9]*' \
            "$dir/fuzz.log" | grep -o '[0-9]*$' || echo '?') runs/s"
         rm -rf "$dir") &
        pids="$pids $!"
    done
    status=0
    for p in $pids; do wait "$p" || status=1; done
    rm -rf "$seeds"
    return $status
}

case "${1:-play}" in
    deps) deps ;;
    play)
        deps
        build play
        shift || true
        exec ./build-play/bin/tqworm "$@"
        ;;
    test)
        deps "$DEB_PACKAGES"
        # As root the Windows tools install too; otherwise they are used when present.
        [ "$(id -u)" = 0 ] && deps "$WIN_PACKAGES $SCREEN_PACKAGES"
        if windows_ready; then
            # The Windows programs first: the native scenario tests also run them under wine.
            build_windows -DTQ_WINDOWS_BIN="$(pwd)/build-win/bin"
            wine_prefix_ready
        else
            build default -DTQ_WINDOWS_BIN=
        fi
        ctest --preset default
        if windows_ready; then
            windows_test
        fi
        build asan
        ASAN_OPTIONS=detect_leaks=0 ctest --preset asan
        sh tests/tsan_sound.sh 8
        fuzz_smoke
        web_test
        ;;
    deb)
        deps "$DEB_PACKAGES"
        build release
        rm -f build-release/tqworm_*.deb
        (cd build-release && cpack -G DEB)
        lintian --fail-on none build-release/tqworm_*.deb
        ;;
    web) build_web ;;
    windows) build_windows ;;
    serve)
        build_web
        echo "tqworm: serving build-web/site/ on http://127.0.0.1:${PORT:-8000}/ (Ctrl+C ends)"
        exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "${PORT:-8000}"
        ;;
    *) echo "usage: ./build.sh play|test|deb|web|serve|windows|deps" >&2; exit 2 ;;
esac

#!/bin/sh
# Sets up, builds and runs tqworm on Debian 12.
#   ./build.sh play          build (into build-play/), then start the game
#   ./build.sh test          every test stage below, side by side where the cores allow, then a
#                            table of them (logs in build-logs/)
#   ./build.sh check         the normal build (build/) and its tests: the everyday loop
#   ./build.sh test-windows  the Windows build and its tests under wine
#   ./build.sh sanitize      the AddressSanitizer + UBSan build and its tests, the ThreadSanitizer check
#   ./build.sh fuzz-smoke    every fuzz target briefly, from seeds of the built content
#   ./build.sh test-web      the web build played in headless chromium
#   ./build.sh package-check the Debian packages made, checked and run from a scratch root
#   ./build.sh web           build the WebAssembly page into build-web/site/
#   ./build.sh serve         build it, then serve it on http://127.0.0.1:8000/ for a local try
#   ./build.sh server        the world hall of fame's server on http://127.0.0.1:8080/ (SQLite
#                            in a scratch folder), with the web page
#   ./build.sh deb           build the release preset and make the Debian packages from it
#                            (the game's, and the world hall of fame server's with the web page)
#   ./build.sh windows       cross-build the 64-bit Windows programs into build-win/bin/
#   ./build.sh deps          only install the Debian packages (of every stage)
# The test stages install a package only when it is missing (as root; otherwise they print
# the apt-get line). TQ_JOBS sets how many compilers and tests run at once (default: the
# number of cores). Two test runs side by side on one machine give each its own wine
# prefixes: TQ_WINEPREFIX (the tests) and TQ_WINEPREFIX_GUI (the stem of the windowed and
# installer tests' own, one each).
set -e
cd "$(dirname "$0")"

# libcpp-httplib-dev: the game's sending to a world hall of fame, and tqtool submit.
PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libsdl2-dev libpng-dev \
libfreetype-dev fonts-dejavu-core console-setup-linux libgtest-dev libbenchmark-dev \
dpkg-dev file desktop-file-utils libcpp-httplib-dev"
# The Debian package's checks (the test command runs them too).
DEB_PACKAGES="lintian appstream"
# The world hall of fame's server (server/) and its tests against SQLite and PostgreSQL.
SERVER_PACKAGES="libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev postgresql"
# The SDL build's picture measured on common screens (tests/sdl_screens.sh, in check).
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

# How many compilers and tests run at once: the cores, or TQ_JOBS. The test command runs
# several stages side by side and gives each a share (TQ_STAGE_JOBS).
cores=${TQ_JOBS:-$(nproc 2>/dev/null || echo 2)}
jobs=${TQ_STAGE_JOBS:-$cores}
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

# build PRESET [CMAKE_OPTIONS]. Each preset has its own folder and flags (warnings are errors
# in all but play and release), so switching between play and test rebuilds nothing.
build() {
    preset=$1
    shift
    cmake --preset "$preset" "$@" >/dev/null || return 1
    cmake --build --preset "$preset"
}

# The normal build, which the other stages take the archive, tqtool and the headless program
# from. Under the test command the check stage builds it once and the others wait for it.
native_build() {
    if [ -n "${TQ_NATIVE_DONE:-}" ]; then
        wait_for_build "$TQ_NATIVE_DONE" "the normal build failed (see the check stage)"
        return 0
    fi
    build default
}

# wait_for_build MARK MESSAGE: waits (an hour at most) until another stage has written MARK,
# and ends this one with MESSAGE unless MARK says the build there went well.
wait_for_build() {
    waited=0
    while [ ! -f "$1" ] && [ "$waited" -lt 3600 ]; do
        sleep 1
        waited=$((waited + 1))
    done
    [ "$(cat "$1" 2>/dev/null)" = ok ] || { echo "build.sh: $2" >&2; exit 1; }
}

# The web page needs the native build's archive (its packer runs natively) and tqtool for
# its icons; under the test command, while the check stage makes them, the rest compiles
# (at a lower priority than the normal build, which every stage waits for).
build_web() {
    deps "$WEB_PACKAGES"
    # The level editor's text editor, bundled from npm into the page's script.
    if [ ! -x src/platform/web/editor/node_modules/.bin/esbuild ] ||
        [ src/platform/web/editor/package-lock.json -nt \
            src/platform/web/editor/node_modules/.package-lock.json ]; then
        (cd src/platform/web/editor && npm ci --no-audit --no-fund)
    fi
    if [ -n "${TQ_NATIVE_DONE:-}" ] && [ ! -f "$TQ_NATIVE_DONE" ]; then
        cmake --preset web >/dev/null
        nice -n 10 cmake --build --preset web --target tqcore tqworm_web_objs tqeditor_web_objs \
            tqeditor_bundle
    fi
    native_build
    build web
}

# The browser tests, longest first: a file, or a file and one of its parts.
WEB_TESTS="share_test.js:refusals share_test.js:links editor_test.js world_test.js \
browser_test.js:storage browser_test.js:views browser_test.js:keyboard browser_test.js:touch"

# The page in Debian's chromium, headless, driven by playwright-core from tests/web/.
web_test() {
    build_web
    if [ ! -d tests/web/node_modules/playwright-core ] ||
        [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
        (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
    fi
    # Each file (or part of one) with its own chromium and server, no more at once than the
    # jobs, the longest first; each one's output kept whole and printed in this order. A part
    # that hangs (a page that never answers) fails after 15 minutes instead of holding the
    # test command up (they take about a minute, a few on a small or busy machine).
    out=build-web/test-logs
    rm -rf "$out"
    mkdir -p "$out"
    printf '%s\n' $WEB_TESTS | xargs -P "$jobs" -I{} sh -c '
        name=$(echo "$1" | tr : -); rc=0
        timeout -k 10 900 node "tests/web/${1%%:*}" $(echo "$1" | sed -n "s/^[^:]*://p") \
            >"$2/$name.log" 2>&1 || rc=$?
        [ "$rc" = 124 ] && echo "test-web: $1 did not end within 15 minutes" >>"$2/$name.log"
        echo "$rc" >"$2/$name.rc"' sh {} "$out" &
    runs=$!
    failed=""
    for t in $WEB_TESTS; do
        name=$(echo "$t" | tr : -)
        while [ ! -f "$out/$name.rc" ] && kill -0 "$runs" 2>/dev/null; do sleep 1; done
        echo "---- node tests/web/$(echo "$t" | tr : ' ')"
        cat "$out/$name.log" 2>/dev/null || true
        [ "$(cat "$out/$name.rc" 2>/dev/null)" = 0 ] || failed="$failed $t"
    done
    wait "$runs" || true
    if [ -n "$failed" ]; then
        echo "test-web: failed:$failed (their output above, and in $out/)" >&2
        return 1
    fi
}

# The Windows build: mingw-w64, wine for its tests, NSIS for the installer; Xvfb, xdotool, xwd
# (x11-apps) and python3 for the windowed test.
WIN_PACKAGES="g++-mingw-w64-x86-64-posix wine wine64 nsis zip xvfb xdotool x11-apps python3"
WIN_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tqworm/win64"

# Cross-builds the libraries once (cached by version), then the programs, their tests and the
# packages; the archive and the icon come from the native build.
build_windows() {
    deps "$WIN_PACKAGES"
    prefixes=$(TQ_WIN_CACHE="$WIN_CACHE" sh dist/windows/cross_deps.sh \
        "$(pwd)/dist/windows/mingw64.cmake" | tr '\n' ';')
    fresh=""
    # A changed library prefix (a new Debian version) needs a new configuration.
    [ "$(cat build-win/.prefixes 2>/dev/null)" = "$prefixes" ] || fresh=--fresh
    cmake --preset windows $fresh -DTQ_WIN_PREFIXES="$prefixes" "$@" >/dev/null
    echo "$prefixes" >build-win/.prefixes
    # Under the test command the normal build may still be running: meanwhile, at a lower
    # priority, compile what needs nothing of it (every object but the programs', which wait
    # for the icon its tqtool draws).
    if [ -n "${TQ_NATIVE_DONE:-}" ] && [ ! -f "$TQ_NATIVE_DONE" ]; then
        echo "build.sh: compiling the Windows objects while the normal build runs"
        nice -n 10 ninja -C build-win -j "$jobs" $(independent_objects build-win)
    fi
    native_build
    cmake --build --preset windows
}

# The object files of a build folder that no program's resources (the icon, drawn by the
# native tqtool) wait for: those of the libraries and the tests.
independent_objects() {
    programs=$(ninja -C "$1" -t targets all |
        sed -n 's/.*: RC_COMPILER__\(.*\)_[A-Za-z]*$/\1/p' | paste -sd'|')
    ninja -C "$1" -t targets all | sed -n 's/: C\(XX\)\{0,1\}_COMPILER__.*$//p' |
        grep -vE "CMakeFiles/(${programs:-^})\.dir/"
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
    # Its services started now, on no pipe: started by the first test program instead, they
    # would keep ctest's pipe open (it lists the tests by running the programs) until they end.
    dist/windows/wine_run.sh wineboot >/dev/null 2>&1 </dev/null || true
}

# Exit status of a stage that could not run here (a tool missing and no root to install it).
SKIP=77

# ---- The test stages ---------------------------------------------------------------------

# The normal build and its tests (the Debian package's test is package-check's).
stage_check() {
    [ -z "${TQ_IN_TEST:-}" ] && [ "$(id -u)" = 0 ] && deps "$SCREEN_PACKAGES"
    [ -z "${TQ_IN_TEST:-}" ] && deps "$SERVER_PACKAGES"
    if [ -n "${TQ_NATIVE_DONE:-}" ]; then
        if build default; then echo ok >"$TQ_NATIVE_DONE"; else echo failed >"$TQ_NATIVE_DONE"; exit 1; fi
    else
        build default
    fi
    if [ -n "${TQ_IN_TEST:-}" ]; then
        # The test command runs the real-time games last (realtime_tests).
        ctest --preset default -j "$jobs" -LE package -E "$REALTIME_TESTS"
    else
        ctest --preset default -j "$jobs" -LE package
    fi
}

# The Windows build's tests under wine: its own unit tests, the native scenario tests run
# against its .exe programs (Windows.*), the windowed game and the installer.
stage_windows() {
    # As root the Windows tools install too; otherwise they are used when present.
    [ "$(id -u)" = 0 ] && deps "$WIN_PACKAGES"
    windows_ready || exit $SKIP
    build_windows
    wine_prefix_ready
    ctest --preset windows -j "$jobs"
}

# The AddressSanitizer + UndefinedBehaviorSanitizer build with every test, then the
# ThreadSanitizer check of the sound and timer threads (tests/tsan_sound.sh), which takes the
# normal build's archive.
stage_sanitize() {
    if asan_fresh && build asan; then asan_mark ok; else asan_mark failed; exit 1; fi
    export ASAN_OPTIONS=detect_leaks=0
    if [ -n "${TQ_IN_TEST:-}" ]; then
        # The test command runs the real-time games last (realtime_tests).
        ctest --preset asan -j "$jobs" -E "$REALTIME_TESTS"
    else
        ctest --preset asan -j "$jobs"
    fi
    native_build
    sh tests/tsan_sound.sh 8
}

# The sanitizer tree (clang) holds the tests and the fuzz targets. A tree configured with
# another compiler (gcc, before) is configured afresh.
asan_fresh() {
    if [ -f build-asan/CMakeCache.txt ] &&
        ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' build-asan/CMakeCache.txt; then
        cmake --preset asan --fresh >/dev/null
    fi
}

# Under the test command the sanitize stage builds the sanitizer tree and the fuzz smoke run
# waits for it, as the other stages wait for the normal build (TQ_NATIVE_DONE).
asan_mark() {
    if [ -n "${TQ_NATIVE_DONE:-}" ]; then echo "$1" >"${TQ_NATIVE_DONE%/*}/.asan"; fi
}
asan_fuzz_build() {
    if [ -z "${TQ_NATIVE_DONE:-}" ]; then
        asan_fresh
        cmake --preset asan >/dev/null
        cmake --build --preset asan-fuzz
        return
    fi
    wait_for_build "${TQ_NATIVE_DONE%/*}/.asan" "the sanitizer build failed (see the sanitize stage)"
}

# The games played in the real SDL window: their keys are pressed on the wall clock, so
# beside the other stages' builds (a small machine, the sanitizers) they miss their moments.
# The test command runs them, the normal build's and the sanitizers', after every stage has
# ended: one at a time on a small machine, several at once on a big one (RT_JOBS), as they
# wait on the wall clock more than they compute.
REALTIME_TESTS='^SdlReplay'
realtime_tests() {
    case $1 in
        check) ctest --preset default -j "${RT_JOBS:-1}" -R "$REALTIME_TESTS" ;;
        sanitize) ASAN_OPTIONS=detect_leaks=0 ctest --preset asan -j "${RT_JOBS:-1}" -R "$REALTIME_TESTS" ;;
    esac
}

# Builds the libFuzzer targets (the sanitizer tree's) and runs each briefly from the seeds that
# fuzz/seeds.sh makes of the built content (the deep targets, which play long, are for
# campaigns: fuzz/campaign.sh), no more at once than the jobs, each within its share of the
# memory; prints each target's runs per second.
# A smoke run: libFuzzer replays every seed before it mutates (within the first second for
# all of them), then FUZZ_SMOKE_SECS of mutations catch a target or reader that breaks on
# the built content or close to it; searching deeper is the campaigns' work.
FUZZ_SMOKE_SECS=5
stage_fuzz() {
    command -v clang++ >/dev/null 2>&1 || { echo "fuzz: clang++ not found" >&2; exit $SKIP; }
    asan_fuzz_build
    top=$(pwd)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    sh fuzz/seeds.sh build-asan "$work/seeds"
    rss=$(fuzz_rss_mb "$jobs")
    echo "fuzz: up to $jobs targets at once, $rss MB each"
    for f in build-asan/bin/*_fuzz; do
        case $f in *_deep_fuzz) continue ;; esac
        [ -x "$f" ] && basename "$f"
    done >"$work/targets"
    # Each target in its own folder, with a relative corpus folder as a campaign passes it.
    # xargs keeps no more than the jobs running and fails when any did.
    export top work rss FUZZ_SMOKE_SECS
    xargs -P "$jobs" -I{} sh -c '
        t={}; dir=$work/$t; mkdir -p "$dir/corpus" "$work/seeds/$t"
        if (cd "$dir" && ASAN_OPTIONS=detect_leaks=0 "$top/build-asan/bin/$t" corpus \
            "$work/seeds/$t" -max_total_time=$FUZZ_SMOKE_SECS -rss_limit_mb=$rss \
            -print_final_stats=1 >fuzz.log 2>&1); then
            echo "fuzz: $t ok, $(grep -o "stat::average_exec_per_sec: *[0-9]*" "$dir/fuzz.log" |
                grep -o "[0-9]*$" || echo "?") runs/s"
        else
            echo "fuzz: $t failed"; tail -n 40 "$dir/fuzz.log"; exit 1
        fi' <"$work/targets"
}

# The memory limit of one fuzzing process when N run at once: a share of what the machine
# has free (half of it, the rest for everything else), at most libFuzzer's usual 2 GB.
fuzz_rss_mb() {
    avail=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo 2>/dev/null || echo 4096)
    mb=$((avail / 2 / $1))
    [ "$mb" -gt 2048 ] && mb=2048
    [ "$mb" -lt 256 ] && mb=256
    echo "$mb"
}

stage_web() {
    web_test
}

# The Debian package from the normal build: cpack, its fields and files, appstreamcli and
# lintian, the programs run from a scratch root (tests/package_deb_test.sh; 77 = skipped).
stage_package() {
    deps "$DEB_PACKAGES $SERVER_PACKAGES"
    native_build
    game=0 server=0
    sh tests/package_deb_test.sh "$(pwd)/build" || game=$?
    # The world hall of fame server's package beside it (tests/package_server_deb_test.sh).
    sh tests/package_server_deb_test.sh "$(pwd)/build" || server=$?
    for rc in $game $server; do
        [ "$rc" = 0 ] || [ "$rc" = "$SKIP" ] || return 1
    done
    [ "$game" = 0 ] && [ "$server" = 0 ] || return "$SKIP"
}

# ---- The test command: the stages side by side -------------------------------------------

STAGES="check sanitize fuzz-smoke test-windows test-web package-check"

stage_fn() {
    case $1 in
        check) echo stage_check ;;
        test-windows) echo stage_windows ;;
        sanitize) echo stage_sanitize ;;
        fuzz-smoke) echo stage_fuzz ;;
        test-web) echo stage_web ;;
        package-check) echo stage_package ;;
    esac
}

# What a stage's log says it ran: the tests that passed, failed and were skipped, from the
# closing lines of ctest, node's test runner and the fuzz smoke run.
stage_counts() {
    awk '
        /tests passed, [0-9]+ tests? failed out of [0-9]+/ {
            for (i = 1; i <= NF; i++) if ($i == "out") total = $(i + 2)
            for (i = 1; i <= NF; i++) if ($i == "failed") { f = $(i - 2) }
            fail += f; pass += total - f
        }
        /^[ \t]*[0-9]+ - .*\(Skipped\)/ { skip++ }
        /^# pass [0-9]+/ { pass += $3 }
        /^# fail [0-9]+/ { fail += $3 }
        /^# skipped [0-9]+/ { skip += $3 }
        /^fuzz: .* ok,/ { pass++ }
        /^fuzz: .* failed$/ { fail++ }
        /^tsan_sound: no reports/ { pass++ }
        /^tsan_sound: ThreadSanitizer reported/ { fail++ }
        /^package ok: / { pass++ }
        /^SKIPPED:.*not installed/ { skip++; pass++ }
        END { printf "%d %d %d\n", pass - skip, fail, skip }
    ' "$1"
}

# Runs every stage at once: the normal build (check) and the sanitizer build are independent;
# fuzz-smoke waits for the sanitizer build, the others for the normal build (compiling what
# they can meanwhile); each gets a share of the cores (check all). Ends with a table of every
# stage and the tests it ran.
run_all() {
    logs=build-logs
    rm -rf "$logs"
    mkdir -p "$logs"
    # A few builds at first, then up to six stages mostly waiting on tests: each a half of the
    # cores, at least two.
    share=$(((cores + 1) / 2))
    [ "$share" -lt 2 ] && share=2
    export TQ_STAGE_JOBS=$share
    export TQ_NATIVE_DONE="$(pwd)/$logs/.native"
    start=$(date +%s)
    echo "build.sh test: $cores cores, up to $share jobs a stage; logs in $logs/"
    for st in $STAGES; do
        # Three stages wait for the normal build: it gets every core (the Windows and web
        # stages' early compiling takes what it leaves, at a lower priority).
        st_jobs=$share
        [ "$st" = check ] && st_jobs=$cores
        (
            t0=$(date +%s)
            rc=0
            TQ_STAGE_JOBS=$st_jobs TQ_IN_TEST=1 sh ./build.sh "$st" >"$logs/$st.log" 2>&1 \
                </dev/null || rc=$?
            # The processor time of the stage's programs (the second line of times: children).
            times >"$logs/.$st.times"
            cpu=$(awk 'NR == 2 {
                for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
                printf "%d", t }' "$logs/.$st.times")
            echo "$rc $(($(date +%s) - t0)) $cpu" >"$logs/$st.status"
            case $rc in
                0) word=passed ;;
                $SKIP) word=skipped ;;
                *) word=failed ;;
            esac
            echo "build.sh test: $st $word ($(($(date +%s) - t0)) s)"
        ) &
    done
    wait
    # The real-time tests of the stages that passed, on a machine now quiet: one game at a
    # time up to 7 cores; from 8 cores both stages' games at once, from 12 two of each (a
    # game is a program and its timer thread; the sanitizer's runs slower), so each game
    # keeps about three cores.
    RT_JOBS=$((cores / 6))
    [ "$RT_JOBS" -lt 1 ] && RT_JOBS=1
    export RT_JOBS
    for st in check sanitize; do
        [ "$(cut -d' ' -f1 "$logs/$st.status")" = 0 ] || continue
        (
            t0=$(date +%s)
            rc=0
            (realtime_tests $st) >>"$logs/$st.log" 2>&1 </dev/null || rc=$?
            set -- $(cat "$logs/$st.status")
            echo "$rc $(($2 + $(date +%s) - t0)) $3" >"$logs/$st.status"
            [ "$rc" = 0 ] || echo "build.sh test: $st failed (its real-time tests at the end)"
        ) &
        [ "$cores" -ge 8 ] || wait
    done
    wait
    total=$(($(date +%s) - start))
    failed=0 passed=0 skipped=0 tp=0 tf=0 ts=0
    echo
    printf '%-14s %7s %7s  %-8s %7s %7s %7s  %s\n' stage time cpu result passed failed skipped log
    for st in $STAGES; do
        set -- $(cat "$logs/$st.status" 2>/dev/null || echo "1 0 0")
        rc=$1 secs=$2 cpu=${3:-0}
        set -- $(stage_counts "$logs/$st.log")
        tp=$((tp + $1)) tf=$((tf + $2)) ts=$((ts + $3))
        case $rc in
            0) word=passed passed=$((passed + 1)) where="" ;;
            $SKIP) word=skipped skipped=$((skipped + 1)) where="$logs/$st.log" ;;
            *) word=failed failed=$((failed + 1)) where="$logs/$st.log" ;;
        esac
        printf '%-14s %4d:%02d %4d:%02d  %-8s %7d %7d %7d  %s\n' "$st" $((secs / 60)) \
            $((secs % 60)) $((cpu / 60)) $((cpu % 60)) "$word" "$1" "$2" "$3" "$where"
    done
    printf '%-14s %4d:%02d\n' total $((total / 60)) $((total % 60))
    echo "(time: until the stage ended, its wait for the normal build included; cpu: the" \
        "processor time of its programs)"
    for st in $STAGES; do
        if [ "$(cut -d' ' -f1 "$logs/$st.status")" != 0 ] &&
            [ "$(cut -d' ' -f1 "$logs/$st.status")" != $SKIP ]; then
            echo
            echo "---- the end of $logs/$st.log"
            tail -n 40 "$logs/$st.log"
        fi
    done
    echo
    echo "stages: $passed passed, $failed failed, $skipped skipped"
    echo "tests: $tp passed, $tf failed, $ts skipped"
    [ "$failed" = 0 ]
}

# Under the test command the packages are installed once, before the stages start.
stage_deps() {
    [ -n "${TQ_IN_TEST:-}" ] || deps "$1"
}

case "${1:-play}" in
    deps)
        deps "$DEB_PACKAGES $WEB_PACKAGES $SERVER_PACKAGES"
        [ "$(id -u)" = 0 ] && deps "$WIN_PACKAGES $SCREEN_PACKAGES"
        ;;
    play)
        deps
        build play
        shift || true
        exec ./build-play/bin/tqworm "$@"
        ;;
    test)
        deps "$DEB_PACKAGES $WEB_PACKAGES $SERVER_PACKAGES"
        # As root the Windows tools and the screens test's install too; otherwise they are
        # used when present.
        [ "$(id -u)" = 0 ] && deps "$WIN_PACKAGES $SCREEN_PACKAGES"
        run_all
        ;;
    check | test-windows | sanitize | fuzz-smoke | test-web | package-check)
        stage_deps ""
        $(stage_fn "$1")
        ;;
    deb)
        deps "$DEB_PACKAGES $SERVER_PACKAGES"
        build release
        rm -f build-release/tqworm_*.deb build-release/tqworm-server_*.deb
        (cd build-release && cpack -G DEB)
        lintian --fail-on none build-release/tqworm_*.deb
        # The world hall of fame's server beside it, with the web page it serves.
        build_web
        sh dist/server/make_deb.sh build-release build-web/site build-release/tqworm_*.deb \
            build-release
        lintian --fail-on none build-release/tqworm-server_*.deb
        ;;
    web) build_web ;;
    windows) build_windows ;;
    server)
        # The world hall of fame on this machine: SQLite in a scratch folder, the web page
        # and the hall's page from the same address.
        deps "$SERVER_PACKAGES"
        build_web
        cmake --build --preset default --target tqworm-server tqworm-headless tqworm110-headless
        state=$(mktemp -d "${TMPDIR:-/tmp}/tqworm-server.XXXXXX")
        echo "tqworm: the server keeps its database in $state; the game on" \
            "http://127.0.0.1:${PORT:-8080}/ and the world hall of fame on" \
            "http://127.0.0.1:${PORT:-8080}/world.html (Ctrl+C ends)"
        exec ./build/bin/tqworm-server --listen "127.0.0.1:${PORT:-8080}" \
            --database "sqlite:$state/hall.db" --site build-web/site --archive build/bin/tq.rhf
        ;;
    serve)
        build_web
        echo "tqworm: serving build-web/site/ on http://127.0.0.1:${PORT:-8000}/ (Ctrl+C ends)"
        exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "${PORT:-8000}"
        ;;
    *)
        echo "usage: ./build.sh play|test|check|test-windows|sanitize|fuzz-smoke|test-web|package-check|deb|web|serve|server|windows|deps" >&2
        exit 2
        ;;
esac

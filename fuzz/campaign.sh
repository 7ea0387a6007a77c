#!/bin/sh
# fuzz/campaign.sh [-j JOBS] [-d DIR] MINUTES [TARGET...]: builds the fuzz targets (preset
# "fuzz"), makes seed corpora from the built content (fuzz/seeds.sh), then runs every target
# of fuzz/ (or those named) for MINUTES, one worker each, at most JOBS at once (default: the
# cores; more targets than that run in turns, so the campaign takes longer).
#
# What a campaign keeps lives outside the build folder, in DIR (default
# $XDG_DATA_HOME/tqworm/fuzz, that is ~/.local/share/tqworm/fuzz):
#   DIR/corpus/TARGET/    the corpus: read at the start beside the seeds, and afterwards
#                         merged with what the run added (libFuzzer -merge=1 keeps the inputs
#                         that add coverage), so it grows from campaign to campaign
#   DIR/findings/TARGET/  the inputs that crashed, leaked, timed out or ran out of memory
# Each run works in build-fuzz/campaign/TARGET/ (its log: fuzz.log). Prints each target's
# runs, runs per second, corpus size and findings, then every finding of this run with the
# sanitizer's summary and the command that reproduces it.
# Exit status: 0 when every target ran and found nothing, 1 when one found something, 2 on a
# wrong command line, 3 when a target did not run (it failed to start or stopped without a
# finding).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)

# ---- One target (run by the campaign below through xargs) ----------------------------------
if [ "${1:-}" = --one ]; then
    t=$2
    work="$camp/$t"
    kept="$store/corpus/$t"
    found="$store/findings/$t"
    mkdir -p "$kept" "$found"
    # Findings left in the work folder by an older campaign go to the store, uncounted.
    if [ -d "$work" ]; then
        find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o \
            -name 'timeout-*' -o -name 'oom-*' \) -exec mv {} "$found/" \;
    fi
    rm -rf "$work"
    mkdir -p "$work/corpus" "$seeds/$t"
    rc=0
    (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$bin/$t" corpus "$kept" "$seeds/$t" \
        -max_total_time=$((minutes * 60)) -rss_limit_mb="$rss" -timeout=25 \
        -print_final_stats=1 -artifact_prefix=./ >fuzz.log 2>&1) || rc=$?
    echo "$rc" >"$work/status"
    # The kept corpus and this run's additions merged into one: only the inputs that add
    # coverage stay. Should the merge fail (an input that now crashes), the additions are
    # kept beside the old corpus instead, so nothing found is lost.
    if [ -n "$(ls "$work/corpus")" ]; then
        mkdir "$work/merged"
        if (cd "$work" && ASAN_OPTIONS=detect_leaks=0 "$bin/$t" -merge=1 \
            -rss_limit_mb="$rss" -timeout=25 merged "$kept" corpus >merge.log 2>&1); then
            rm -rf "$kept.old"
            mv "$kept" "$kept.old"
            mv "$work/merged" "$kept"
            rm -rf "$kept.old"
        else
            cp "$work"/corpus/* "$kept/"
            echo "merge failed (see $work/merge.log): the new inputs were added unmerged" \
                >"$work/merge-note"
        fi
    fi
    exit 0
fi

# ---- The campaign ------------------------------------------------------------------------
usage() {
    echo "usage: fuzz/campaign.sh [-j JOBS] [-d DIR] MINUTES [TARGET...]" >&2
    exit 2
}
jobs=$(nproc 2>/dev/null || echo 2)
store="${XDG_DATA_HOME:-$HOME/.local/share}/tqworm/fuzz"
while [ $# -gt 0 ]; do
    case $1 in
        -j) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
        -d) [ $# -ge 2 ] || usage; store=$2; shift 2 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || usage
minutes=$1
shift
case $minutes in *[!0-9]* | "") echo "campaign: MINUTES is a whole number" >&2; exit 2 ;; esac
case $jobs in *[!0-9]* | "" | 0) echo "campaign: JOBS is a whole number from 1" >&2; exit 2 ;; esac
[ "$minutes" -gt 0 ] || { echo "campaign: MINUTES is 1 or more" >&2; exit 2; }

# The targets are the sources in fuzz/: a binary left in build-fuzz/bin/ by a target since
# removed is not one.
cd "$here"
all=$(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
targets=${*:-$all}
for t in $targets; do
    echo "$all" | grep -qx -- "$t" || { echo "campaign: no target $t (fuzz/$t.cpp)" >&2; exit 2; }
done
count=$(echo $targets | wc -w)
[ "$jobs" -gt "$count" ] && jobs=$count

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
mkdir -p "$store"
store=$(cd "$store" && pwd)
camp="$here/build-fuzz/campaign"
seeds="$camp/seeds"
bin="$here/build-fuzz/bin"
rm -rf "$seeds"
sh fuzz/seeds.sh build-fuzz "$seeds"
# Each worker's memory limit: a share of half of what the machine has free, at most 2 GB.
avail=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo 2>/dev/null || echo 4096)
rss=$((avail / 2 / jobs))
[ "$rss" -gt 2048 ] && rss=2048
[ "$rss" -lt 256 ] && rss=256
rounds=$(((count + jobs - 1) / jobs))
echo "campaign: $count targets, $jobs at once, $minutes min each (about $((rounds * minutes)) min)," \
    "$rss MB each; corpora and findings in $store"
export camp store seeds bin minutes rss
printf '%s\n' $targets | xargs -P "$jobs" -I{} sh "$here/fuzz/campaign.sh" --one {}

status=0
report=""
printf '%-24s %12s %8s %8s %9s  %s\n' target runs runs/s corpus findings result
for t in $targets; do
    work="$camp/$t"
    log="$work/fuzz.log"
    rc=$(cat "$work/status" 2>/dev/null || echo 1)
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" 2>/dev/null | grep -o '[0-9]*$' || true)
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" 2>/dev/null | grep -o '[0-9]*$' || true)
    corpus=$(ls "$store/corpus/$t" 2>/dev/null | wc -l)
    n=0
    for f in $(cd "$work" && ls | grep -E '^(crash|leak|timeout|oom)-' || true); do
        n=$((n + 1))
        mv "$work/$f" "$store/findings/$t/"
        why=$(grep -m1 -E '^SUMMARY: |^==[0-9]+== ERROR: libFuzzer|ERROR: libFuzzer:' "$log" || true)
        report="$report
$t: $store/findings/$t/$f
    ${why:-(no summary in $log)}
    again: build-fuzz/bin/$t $store/findings/$t/$f"
    done
    if [ "$n" -gt 0 ]; then
        result="found"
        status=1
    elif [ "$rc" != 0 ] || [ -z "$runs" ]; then
        # Stopped without a finding, or never fuzzed: it did not run.
        result="did not run (exit $rc, see $log)"
        [ "$status" = 0 ] && status=3
    else
        result="ok"
    fi
    [ -f "$work/merge-note" ] && result="$result; $(cat "$work/merge-note")"
    printf '%-24s %12s %8s %8s %9s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "$corpus" "$n" "$result"
done
if [ -n "$report" ]; then
    echo
    echo "Findings of this campaign:$report"
fi
exit $status

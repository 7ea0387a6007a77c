#!/bin/sh
# fuzz/campaign.sh MINUTES [TARGET...]: builds the fuzz targets (preset "fuzz"), makes seed
# corpora from the built content (fuzz/seeds.sh), then runs every target (or those named)
# for MINUTES, one worker each and all at once, each in its own folder under
# build-fuzz/campaign/ with the relative corpus folder "corpus" (kept between campaigns)
# beside the read-only "seeds". Prints the runs, runs per second and findings of each
# target; findings (crash-*, leak-*, timeout-*, oom-*) stay in that target's folder.
# Exit status 1 when any target found something.
set -eu
cd "$(dirname "$0")/.."
minutes=${1:?usage: fuzz/campaign.sh MINUTES [TARGET...]}
shift
case $minutes in *[!0-9]* | "") echo "campaign: MINUTES is a whole number" >&2; exit 2 ;; esac
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
top=$(pwd)
camp=build-fuzz/campaign
rm -rf "$camp/seeds"
sh fuzz/seeds.sh build-fuzz "$camp/seeds"
targets=${*:-$(cd build-fuzz/bin && ls -- *_fuzz)}
for t in $targets; do
    [ -x "build-fuzz/bin/$t" ] || { echo "campaign: no target $t" >&2; exit 2; }
    mkdir -p "$camp/$t/corpus" "$camp/seeds/$t"
    (cd "$camp/$t" && ASAN_OPTIONS=detect_leaks=1 "$top/build-fuzz/bin/$t" corpus "../seeds/$t" \
        -max_total_time=$((minutes * 60)) -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
        >fuzz.log 2>&1 || true) &
done
wait
status=0
printf '%-24s %12s %8s %8s %8s\n' target runs runs/s corpus findings
for t in $targets; do
    log="$camp/$t/fuzz.log"
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    corpus=$(ls "$camp/$t/corpus" | wc -l)
    found=$(ls "$camp/$t" | grep -c -E '^(crash|leak|timeout|oom|slow-unit)-' || true)
    [ "$found" -eq 0 ] || status=1
    printf '%-24s %12s %8s %8s %8s\n' "$t" "$runs" "$rate" "$corpus" "$found"
done
exit $status

#!/bin/bash
# Runs every fuzz target in build-fuzz/fuzz for SECONDS each, JOBS at a time.
# Each target starts from its corpus in build-fuzz/corpus/<target>, the seeds
# our writers made, its dictionary, and the inputs kept in fuzz/regressions/
# from earlier findings. One input that runs longer than TIMEOUT seconds, or
# one allocation above MALLOC_MB, is a finding like a crash. Every target
# runs whatever the others found; the run fails at the end and names the
# targets that found something. Their output is in build-fuzz/fuzz-logs/,
# their inputs in build-fuzz/findings/<target>/. Each target gets a temporary
# folder (TMPDIR) of its own, empty at the start: a target that ends clean
# but leaves anything in it has littered, which fails the run as a finding
# does (what it left is listed in its log); the folder goes either way.
#
#   scripts/run-fuzz.sh SECONDS TIMEOUT MALLOC_MB JOBS [TARGET...]
set -u
seconds=$1 timeout=$2 malloc=$3 jobs=$4
shift 4
build=build-fuzz
logs=$build/fuzz-logs
rm -rf "$logs"
mkdir -p "$logs"

run_target() {
    local f=$1 n
    n=$(basename "$f")
    n=${n#fuzz_}
    mkdir -p "$build/corpus/$n" "$build/findings/$n"
    local extra=()
    [ -f "$build/fuzz/seeds/$n.dict" ] && extra+=("-dict=$build/fuzz/seeds/$n.dict")
    local dirs=("$build/corpus/$n")
    [ -d "$build/fuzz/seeds/$n" ] && dirs+=("$build/fuzz/seeds/$n")
    [ -d "fuzz/regressions/$n" ] && dirs+=("fuzz/regressions/$n")
    local tmp="$PWD/$build/fuzz-tmp/$n"
    rm -rf "$tmp"
    mkdir -p "$tmp"
    if TMPDIR="$tmp" "$f" -max_total_time="$seconds" -timeout="$timeout" -malloc_limit_mb="$malloc" \
        -rss_limit_mb=$((malloc * 4)) -artifact_prefix="$build/findings/$n/" "${extra[@]}" "${dirs[@]}" \
        >"$logs/$n.log" 2>&1; then
        if [ -n "$(ls -A "$tmp")" ]; then
            touch "$logs/$n.found"
            { echo "== left in the temporary folder:"; ls -A "$tmp"; } >>"$logs/$n.log"
            echo "== $n: LEFT $(ls -A "$tmp" | wc -l) entries in its temporary folder, see $logs/$n.log"
        else
            echo "== $n: clean"
        fi
    else
        touch "$logs/$n.found"
        echo "== $n: FOUND something, see $logs/$n.log and $build/findings/$n/"
    fi
    rm -rf "$tmp"
}
export -f run_target
export build logs seconds timeout malloc

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in "$build"/fuzz/fuzz_*; do
        [ -x "$f" ] && targets+=("$f")
    done
else
    targets=("${targets[@]/#/$build/fuzz/fuzz_}")
fi
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}'

find "$build/findings" -mindepth 1 -type d -empty -delete
found=()
for f in "$logs"/*.found; do
    [ -e "$f" ] && found+=("$(basename "$f" .found)")
done
if [ ${#found[@]} -gt 0 ]; then
    echo "Fuzz targets that found something: ${found[*]}"
    exit 1
fi
echo "All ${#targets[@]} fuzz targets ran ${seconds} s clean."

#!/bin/bash
# Runs every test program of a build whole: all its tests in one process,
# with the test framework's own runner, from the folder ctest runs it in.
# ctest gives each test a process of its own, so a test that passes only
# alone (one that reads what an earlier test left, or leaves what a later
# one trips on) shows only here. JOBS programs run at a time; each program's
# output is in BUILD/test-programs/<program>.log, and the run fails at the
# end naming the programs that failed.
#
#   scripts/run-test-programs.sh BUILD JOBS [TIMEOUT_SECONDS]
set -u
build=$1 jobs=$2 timeout=${3:-1200}
list=$build/test-programs.txt
logs=$build/test-programs
if [ ! -f "$list" ]; then
    echo "run-test-programs: $list is missing (configure the build with its tests)" >&2
    exit 1
fi
rm -rf "$logs"
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)

run_program() {
    local dir=$1 program=$2 logs=$3 timeout=$4 name start status
    name=$(basename "$program")
    start=$(date +%s)
    (cd "$dir" && timeout -k 10 "$timeout" "$program") > "$logs/$name.log" 2>&1
    status=$?
    echo "$status $(($(date +%s) - start)) $name" > "$logs/$name.status"
}
export -f run_program

start=$(date +%s)
# xargs puts each line's folder and program after the fixed words.
tr '\t' '\n' < "$list" | xargs -d '\n' -n 2 -P "$jobs" bash -c 'run_program "$2" "$3" "$0" "$1"' "$logs" "$timeout"

failed=()
count=0
for status in "$logs"/*.status; do
    read -r code seconds name < "$status"
    count=$((count + 1))
    if [ "$code" != 0 ]; then
        failed+=("$name")
        echo "== $name failed (status $code after ${seconds}s); the end of its log:"
        tail -n 40 "$logs/$name.log"
    fi
done
total=$(wc -l < "$list")
echo "Test programs run whole: $((count - ${#failed[@]})) of $total passed in $(($(date +%s) - start))s"
if [ "$count" != "$total" ] || [ ${#failed[@]} -ne 0 ]; then
    [ ${#failed[@]} -ne 0 ] && echo "Failed when run whole: ${failed[*]}"
    exit 1
fi

#!/bin/bash
# Prints the figures the benchmarks wrote to their summary file (one
# tab-separated line each: name, figure, spread, aim, verdict) as one table,
# with the count of aims met and missed, and writes the same table as
# markdown (with the date and the machine) to the file given second. A missed
# aim stays in the table as missed; a figure that failed (a benchmark that
# errored, or a program that did not finish) fails the summary.
#
# Usage: bench-summary.sh SUMMARY.tsv [TABLE.md]
set -e
summary="$1"
table="$2"
if [ ! -s "$summary" ]; then
  echo "No figures were recorded."
  exit 1
fi
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
machine="$(nproc) cores, ${cpu:-unknown CPU}"
rounds="${ORVAN_BENCH_ROUNDS:-5}"
echo
echo "== Summary of every figure with its aim"
awk -F'\t' '
  { name[NR] = $1; figure[NR] = $2; spread[NR] = $3; aim[NR] = $4; verdict[NR] = $5
    if (length($1) > w1) w1 = length($1)
    if (length($2) > w2) w2 = length($2)
    if (length($3) > w3) w3 = length($3)
    if (length($4) > w4) w4 = length($4)
    count[$5]++ }
  END {
    if (w1 < 4) w1 = 4; if (w2 < 6) w2 = 6; if (w3 < 6) w3 = 6; if (w4 < 3) w4 = 3
    printf "%-" w1 "s  %-" w2 "s  %-" w3 "s  %-" w4 "s  %s\n", "name", "figure", "spread", "aim", "verdict"
    for (i = 1; i <= NR; i++)
      printf "%-" w1 "s  %-" w2 "s  %-" w3 "s  %-" w4 "s  %s\n", name[i], figure[i], spread[i], aim[i], verdict[i]
    printf "\n%d met, %d missed, %d without a bound, %d failed\n", count["met"], count["missed"], count["-"], count["failed"]
  }' "$summary"
if [ -n "$table" ]; then
  {
    echo "Measured $(date +%Y-%m-%d) on $machine; each figure is the median of $rounds interleaved rounds (one run of ours, one of the peer, each of at least ${ORVAN_BENCH_MIN_TIME:-0.5} s), with the lowest and highest round beside it."
    echo
    echo "| bench | figure | spread | aim | verdict |"
    echo "| --- | --- | --- | --- | --- |"
    awk -F'\t' '
      function cell(s) { gsub(/\|/, "\\|", s); return s == "" ? " " : s }
      { printf "| %s | %s | %s | %s | %s |\n", cell($1), cell($2), cell($3), cell($4), cell($5); count[$5]++ }
      END { printf "\n%d met, %d missed, %d without a bound, %d failed.\n", count["met"], count["missed"], count["-"], count["failed"] }' "$summary"
  } > "$table"
  echo "The table: $table"
fi
if awk -F'\t' '$5 == "failed" { found = 1 } END { exit !found }' "$summary"; then
  echo "FAILED: a benchmark errored or did not finish (the failed lines above)"
  exit 1
fi

#!/bin/bash
# Prints the figures the benchmarks wrote to their summary file (one
# tab-separated line each: name, figure, aim, verdict) as one table, with the
# count of aims met and missed. A missed aim stays in the table as missed.
set -e
summary="$1"
if [ ! -s "$summary" ]; then
  echo "No figures were recorded."
  exit 0
fi
echo
echo "== Summary of every figure with its aim"
awk -F'\t' '
  { name[NR] = $1; figure[NR] = $2; aim[NR] = $3; verdict[NR] = $4
    if (length($1) > w1) w1 = length($1)
    if (length($2) > w2) w2 = length($2)
    if (length($3) > w3) w3 = length($3)
    count[$4]++ }
  END {
    if (w1 < 4) w1 = 4; if (w2 < 6) w2 = 6; if (w3 < 3) w3 = 3
    printf "%-" w1 "s  %-" w2 "s  %-" w3 "s  %s\n", "name", "figure", "aim", "met/missed"
    for (i = 1; i <= NR; i++)
      printf "%-" w1 "s  %-" w2 "s  %-" w3 "s  %s\n", name[i], figure[i], aim[i], verdict[i]
    printf "\n%d met, %d missed, %d without a bound\n", count["met"], count["missed"], count["-"]
  }' "$summary"

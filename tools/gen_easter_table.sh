#!/usr/bin/env bash
# Writes Easter Sunday for 1900-2099 as "YEAR MONTH DAY" lines, taken from
# ncal (an independent implementation), to standard output.
set -euo pipefail
for year in $(seq 1900 2099); do
  # ncal -e prints mm/dd/yy
  IFS=/ read -r month day _ < <(ncal -e "$year")
  echo "$year $((10#$month)) $((10#$day))"
done

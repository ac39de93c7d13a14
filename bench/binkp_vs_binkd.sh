#!/usr/bin/env bash
# Times binkp sessions on loopback: our client (binkp_demo, release build)
# calling a binkd server, beside a binkd client calling the same server.
# Two loads, each both ways in one session: one random 10 MiB file, and
# 200 files of 4 KiB. One untimed run of each side first, then ROUNDS (3)
# rounds, the order turned every round; every run's files are compared
# byte for byte. Prints the medians, the medians of the rounds' own ratios,
# and the date and load before the first round and after the last. Builds
# a release tree in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
bench_build binkp_demo
demo="$build/tests/binkp_demo"
source "$root/tests/transport/binkd_env.sh"

work=$(mktemp -d)
trap 'binkd_stop; rm -rf "$work"' EXIT
runs=${ROUNDS:-3}

# load NAME: fills $work/load/NAME/{up,down} with what goes each way.
makeload() {
  local d="$work/load/$1"
  mkdir -p "$d/up" "$d/down"
  if [ "$1" = 10m ]; then
    head -c 10485760 /dev/urandom >"$d/up/UP.BIN"
    head -c 10485760 /dev/urandom >"$d/down/DOWN.BIN"
  else
    for i in $(seq -w 1 200); do
      head -c 4096 /dev/urandom >"$d/up/u$i.pkt"
      head -c 4096 /dev/urandom >"$d/down/d$i.pkt"
    done
  fi
}

# A fresh binkd server with the load's down files in its box.
startserver() {
  rm -rf "$work/srv"
  port=$(binkd_freeport)
  binkd_config "$work/srv" "$port" secret
  cp "$work/load/$1/down/"* "$work/srv/obox/"
  binkd_start "$work/srv"
}

check() {  # load, directory that received the down files
  local f
  for f in "$work/load/$1/up/"*; do cmp -s "$f" "$work/srv/in/$(basename "$f")" || { echo "up: $f differs"; exit 1; }; done
  for f in "$work/load/$1/down/"*; do cmp -s "$f" "$2/$(basename "$f")" || { echo "down: $f differs"; exit 1; }; done
}

now() { date +%s.%N; }

ours() {  # load -> seconds
  startserver "$1"
  rm -rf "$work/ours" && mkdir -p "$work/ours/in"
  local t0 t1
  t0=$(now)
  BINKP_PASSWORD=secret DEBUG="*$work/ours/debug.txt" "$demo" "127.0.0.1:$port" 2:5020/999 \
    2:5020/999.1@fidonet "$work/ours/in/" "$work/load/$1/up/"* >/dev/null 2>"$work/ours/progress"
  t1=$(now)
  binkd_stop
  check "$1" "$work/ours/in"
  echo "$t1 - $t0" | bc
}

theirs() {  # load -> seconds
  startserver "$1"
  local c="$work/cli"
  rm -rf "$c" && mkdir -p "$c"/{outb,in,tmp,obox}
  cp "$work/load/$1/up/"* "$c/obox/"
  cat >"$c/binkd.cfg" <<EOF
domain fidonet $c/outb 2
address 2:5020/999.1@fidonet
sysname "Client"
location "Loopback"
sysop "Tester"
nodeinfo 115200,TCP,BINKP
oport $port
timeout 60s
pid-file $c/binkd.pid
log $c/binkd.log
loglevel 2
conlog 0
inbound $c/in
inbound-nonsecure $c/in
temp-inbound $c/tmp
node 2:5020/999@fidonet 127.0.0.1:$port secret i $c/obox
EOF
  local t0 t1
  t0=$(now)
  timeout 120 /usr/sbin/binkd -p -P 2:5020/999@fidonet -q "$c/binkd.cfg" </dev/null >/dev/null 2>&1
  t1=$(now)
  binkd_stop
  check "$1" "$c/in"
  echo "$t1 - $t0" | bc
}

for load in 10m 200x4k; do
  makeload "$load"
  eval "ours_$load() { ours $load; }; binkd_$load() { theirs $load; }"
  "ours_$load" >/dev/null; "binkd_$load" >/dev/null  # untimed
done
bench_stamp start
for load in 10m 200x4k; do bench_rounds "$runs" "$work" "ours_$load" "binkd_$load"; done
bench_stamp end
for load in 10m 200x4k; do
  python3 "$root/bench/stats.py" row "$load both ways" s ours "$work/ours_$load.t" binkd "$work/binkd_$load.t"
done

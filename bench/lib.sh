# Sourced by the timing scripts of bench/ (not run on its own). Gives them
#   root                  the source tree
#   build                 the release tree: DUNRIK_BENCH_BUILD, else build/bench
#   bench_build TARGET... configures the release tree (benchmarks on) and
#                         builds the targets, CMAKE_BUILD_PARALLEL_LEVEL (3)
#                         jobs at a time
#   bench_stamp WHEN      prints "WHEN: the date and time, load a b c, N cores"
#   bench_rounds N DIR SIDE...
#                         N rounds, each running the shell functions SIDE...
#                         once, the order turned by one every round (a b,
#                         b a, ...; a b c, b c a, c a b, ...) so that no side
#                         always runs first; each run's output line is
#                         appended to DIR/SIDE.t (one line a round); a run
#                         finds the round's number (from 1) in $bench_round
#   bench_order R SIDE... prints the sides in the order of round R (from 1)
#   bench_secs CMD...     runs CMD (its output to the file $bench_out, else
#                         /dev/null) and prints "WALL CPU": wall seconds, and
#                         the user and system seconds of CMD and its children;
#                         an exit status above $bench_maxrc (0) fails the run
# bench/stats.py takes the medians and ratios of the rounds. A script
# stamps the date and load right before its first round and after its last.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
benchdir="$root/bench"

bench_build() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
  CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3} cmake --build "$build" --target "$@" >/dev/null
}

bench_stamp() {
  echo "$1: $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
}

bench_order() {
  local r=$1 i
  shift
  for ((i = 0; i < $#; i++)); do
    echo "${@:$(((r - 1 + i) % $# + 1)):1}"
  done
}

# (Its own variables have names no side uses: a side's assignment to a
# variable of the same name would change them.)
bench_rounds() {
  local _bench_n=$1 _bench_dir=$2 _bench_k
  shift 2
  for ((bench_round = 1; bench_round <= _bench_n; bench_round++)); do
    for _bench_k in $(bench_order "$bench_round" "$@"); do
      "$_bench_k" >>"$_bench_dir/$_bench_k.t"
    done
  done
}

bench_secs() {
  local out=${bench_out:-/dev/null} t0 t1 tf rc=0
  tf=$(mktemp)
  t0=$EPOCHREALTIME
  /usr/bin/time -f '%U %S' -o "$tf" "$@" >"$out" || rc=$?
  t1=$EPOCHREALTIME
  if [ "$rc" -gt "${bench_maxrc:-0}" ]; then
    echo "failed ($rc): $*" >&2
    rm -f "$tf"
    exit 1
  fi
  tail -n 1 "$tf" | awk -v a="$t0" -v b="$t1" '{ printf "%.4f %.4f\n", b - a, $1 + $2 }'
  rm -f "$tf"
}


#!/usr/bin/env bash
# Times `dunrik Torvik -uz` on one rnews batch of generated articles (default
# 100,000 articles of about 3 KB, some 300 MB) beside `cat` of the same bytes
# into a file (the floor) and beside Python's email parser reading the same
# articles (split by their byte counts, each parsed and its body decoded),
# each as a whole process. One untimed run of each first (the page cache),
# then ROUNDS (5) rounds, the order of the three turned every round. Prints
# the medians of wall and CPU seconds, the medians of the rounds' own ratios
# ours / cat and ours / Python, and the date and load before the first
# round and after the last.
#   bench/torvik_uz_bench.sh [ARTICLES [BODYLINES]]
# Builds a release tree in build/bench (DUNRIK_BIN times a program built
# elsewhere); the batch lives in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
articles=${1:-100000}
bodylines=${2:-55}
rounds=${ROUNDS:-5}
bin=${DUNRIK_BIN:-}
if [ -z "$bin" ]; then
  bench_build dunrik
  bin="$build/dunrik"
fi
bin=$(realpath "$bin")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$root/tests/data/torvik_uz/mkinput.py" articles "$articles" batch "$bodylines"
cat >pyuz.py <<'PY'
import email, email.policy, sys
data = open(sys.argv[1], "rb").read()
pos = n = 0
while pos < len(data):
    nl = data.index(b"\n", pos)
    k = int(data[pos + 9:nl])
    m = email.message_from_bytes(data[nl + 1:nl + 1 + k], policy=email.policy.compat32)
    m.get_payload(decode=True)
    pos = nl + 1 + k
    n += 1
print(n)
PY

ours() { rm -f out.zc; bench_out=ours.out bench_secs "$bin" Torvik -uz batch out.zc; }
with_cat() { bench_out=cat.out bench_secs cat batch; }
with_python() { bench_secs python3 pyuz.py batch; }
ours >/dev/null
grep -q "News :" ours.out || { echo "Torvik -uz converted no news:" >&2; tail -5 ours.out >&2; exit 1; }
with_cat >/dev/null
with_python >/dev/null
echo "batch: $articles articles, $(( $(stat -c %s batch) / 1000000 )) MB"
bench_stamp start
bench_rounds "$rounds" "$work" ours with_cat with_python
bench_stamp end
for c in 1 2; do
  kind=$([ $c = 1 ] && echo wall || echo CPU)
  python3 "$root/bench/stats.py" row "Torvik -uz, $kind" s ours "ours.t:$c" cat "with_cat.t:$c" python "with_python.t:$c"
done

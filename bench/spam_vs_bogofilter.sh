#!/usr/bin/env bash
# Times our spam filter beside bogofilter on the same messages:
#  1. train: 1,000 spam and 1,000 wanted messages registered (ours: into a
#     fresh SPAMFLT; bogofilter: -s and -n over the two mbox files),
#  2. rate: 20,000 further messages rated (ours: one calculator, as the
#     import runs; bogofilter: -M over one mbox, terse output).
# The messages are generated here (fixed seed): header lines and a body
# of words drawn from a wanted-mail and a spam vocabulary, some shared.
# Ours is the time inside the benchmark program (as the import trains and
# rates), bogofilter whole processes. One untimed run of each side first,
# then ROUNDS (3) rounds, the order turned every round; prints the medians,
# the medians of the rounds' own ratios, and the date and load before the
# first round and after the last. Needs bogofilter (scripts/setup bench);
# builds a release tree with the benchmarks in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
rounds=${ROUNDS:-3}
command -v bogofilter >/dev/null || { echo "bogofilter is missing (scripts/setup bench)" >&2; exit 1; }
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, sys
out = sys.argv[1]
rng = random.Random(20261214)
def vocab(prefixes, n):
    return [rng.choice(prefixes) + "".join(rng.choice("abcdefghiklmnoprstuvwz") for _ in range(rng.randint(2, 8)))
            for _ in range(n)]
ham = vocab(["ver", "be", "ge", "sitz", "prot", "kass", "comp", "bau", ""], 3000)
spam = vocab(["win", "cash", "pill", "offer", "free", "bank", "pri", "urg", ""], 3000)
shared = vocab(["the", "und", "der", "you", ""], 400)
def message(kind, i):
    words = ham if kind == "ham" else spam
    body = []
    for _ in range(rng.randint(40, 300)):
        r = rng.random()
        w = rng.choice(shared) if r < 0.3 else rng.choice(words) if r < 0.9 else rng.choice(ham + spam)
        body.append(w.capitalize() if rng.random() < 0.1 else w)
    lines = [" ".join(body[k:k + 12]) + ("." if rng.random() < 0.5 else ",") for k in range(0, len(body), 12)]
    return (f"From {kind}{i}@example.org Mon Dec 14 12:00:00 2026\n"
            f"From: {kind}{i}@example.org\nTo: point@example.net\n"
            f"Subject: {' '.join(rng.choice(words) for _ in range(4))}\n"
            f"Message-ID: <{kind}{i}@example.org>\n\n" + "\n".join(lines) + "\n\n")
for name, kind, n in (("train-spam.mbox", "spam", 1000), ("train-ham.mbox", "ham", 1000)):
    with open(f"{out}/{name}", "w") as f:
        for i in range(n):
            f.write(message(kind, i))
with open(f"{out}/rate.mbox", "w") as f:
    for i in range(20000):
        f.write(message("spam" if rng.random() < 0.4 else "ham", 100000 + i))
PY

# One line a run, milliseconds: "train rate".
ours() {
  # from the work directory, where the program's debug log goes
  (cd "$work" && DUNRIK_SPAM_CORPUS="$work" "$build/bench/dunrik_bench" --benchmark_filter='BM_Spam' \
    --benchmark_format=json >"$work/ours.json")
  python3 -c 'import json, sys
b = {x["name"].split("/")[0]: x for x in json.load(open(sys.argv[1]))["benchmarks"]}
for x in b.values():
    if x.get("error_occurred"):
        sys.exit(x["name"] + ": " + x.get("error_message", "failed"))
print(b["BM_SpamTrain"]["real_time"], b["BM_SpamRate"]["real_time"])' "$work/ours.json"
}
bogofilter() {
  local bf="command bogofilter -C -d $work/bogo" t0 t1 t2 rc=0
  rm -rf "$work/bogo" && mkdir "$work/bogo"
  t0=$EPOCHREALTIME
  $bf -s -M -I "$work/train-spam.mbox"
  $bf -n -M -I "$work/train-ham.mbox"
  t1=$EPOCHREALTIME
  # bogofilter's exit code tells the last verdict (0 spam, 1 ham, 2 unsure); 3 is an error.
  $bf -T -M -I "$work/rate.mbox" >"$work/bogo.out" || rc=$?
  [ "$rc" -lt 3 ] || { echo "bogofilter failed ($rc)" >&2; exit 1; }
  t2=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { print (b - a) * 1000, (c - b) * 1000 }'
}
ours >/dev/null; bogofilter >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$rounds" "$work" ours bogofilter
bench_stamp end

python3 "$root/bench/stats.py" row "train 2,000" ms ours "$work/ours.t:1" bogofilter "$work/bogofilter.t:1"
python3 "$root/bench/stats.py" row "rate 20,000" ms ours "$work/ours.t:2" bogofilter "$work/bogofilter.t:2"
python3 - "$work/ours.json" "$work/bogo.out" <<'PY'
import json, sys
r = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}["BM_SpamRate"]
verdicts = [l.split()[0] for l in open(sys.argv[2]).read().split("\n") if l.strip()]
print(f"ours: {int(r['messages'])} rated, {int(r['spam'])} spam, {int(r['ham'])} ham; "
      f"bogofilter: {len(verdicts)} rated, {verdicts.count('S')} spam, {verdicts.count('H')} ham")
PY

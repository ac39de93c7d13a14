#!/usr/bin/env bash
# Times our spam filter beside bogofilter on the same messages:
#  1. train: 1,000 spam and 1,000 wanted messages registered (ours: into a
#     fresh SPAMFLT; bogofilter: -s and -n over the two mbox files),
#  2. rate: 20,000 further messages rated (ours: one calculator, as the
#     import runs; bogofilter: -M over one mbox, terse output).
# The messages are generated here (fixed seed): header lines and a body
# of words drawn from a wanted-mail and a spam vocabulary, some shared.
# Needs the Debian package bogofilter (apt-get install bogofilter); builds
# a release tree with the benchmarks in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
command -v bogofilter >/dev/null || { echo "bogofilter is missing (apt-get install bogofilter)" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench -j 3 >/dev/null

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

# From the work directory, where the program's debug log goes.
(cd "$work" && DUNRIK_SPAM_CORPUS="$work" "$build/bench/dunrik_bench" --benchmark_filter='BM_Spam' \
  --benchmark_format=json >"$work/ours.json")

bf="bogofilter -C -d $work/bogo"
mkdir "$work/bogo"
now() { date +%s.%N; }
t0=$(now)
$bf -s -M -I "$work/train-spam.mbox"
$bf -n -M -I "$work/train-ham.mbox"
t1=$(now)
# bogofilter's exit code tells the last verdict (0 spam, 1 ham, 2 unsure); 3 is an error.
rc=0
$bf -T -M -I "$work/rate.mbox" >"$work/bogo.out" || rc=$?
[ "$rc" -lt 3 ] || { echo "bogofilter failed ($rc)" >&2; exit 1; }
t2=$(now)

python3 - "$work/ours.json" "$t0" "$t1" "$t2" "$work/bogo.out" <<'PY'
import json, sys
bench = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
t0, t1, t2 = map(float, sys.argv[2:5])
lines = open(sys.argv[5]).read().split("\n")
verdicts = [l.split()[0] for l in lines if l.strip()]
print(f"{'':22} {'ours ms':>10} {'bogofilter ms':>14} {'ratio':>8}")
for label, name, theirs in (("train 2,000", "BM_SpamTrain", (t1 - t0) * 1000),
                            ("rate 20,000", "BM_SpamRate", (t2 - t1) * 1000)):
    o = bench[name]["real_time"]
    print(f"{label:22} {o:10.1f} {theirs:14.1f} {o / theirs:8.2f}")
r = bench["BM_SpamRate"]
print(f"ours: {int(r['messages'])} rated, {int(r['spam'])} spam, {int(r['ham'])} ham; "
      f"bogofilter: {len(verdicts)} rated, {verdicts.count('S')} spam, {verdicts.count('H')} ham")
PY

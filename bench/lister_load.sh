#!/usr/bin/env bash
# Loads 50 MB of mail text into the list viewer and times it beside two
# readers of the same file: wc -l (one pass over the bytes, the floor) and
# Python reading it into a list of lines. Prints the time per load (repeated
# in one process, and one load in a fresh process beside the peers) and the
# peak memory of each process against the size of the text.
#   bench/lister_load.sh [MEGABYTES]
# The mail is made from the text files on this machine (package
# changelogs and licences as bodies; headers, quotes, German umlauts in
# UTF-8 and code page 437, signatures). The one-load comparison runs each
# side once untimed, then ROUNDS (5) rounds, the order turned every round,
# and prints the medians, the medians of the rounds' own ratios, and the
# date and load before the first round and after the last.
# Builds a release tree in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
mb=${1:-50}
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text="$work/mail.txt"

python3 - "$text" "$mb" <<'PY'
import glob, gzip, random, sys
out, mb = sys.argv[1], int(sys.argv[2])
random.seed(34)
paras = []
for name in sorted(glob.glob("/usr/share/doc/*/changelog.Debian.gz"))[:400]:
    try:
        with gzip.open(name, "rt", encoding="utf-8", errors="replace") as f:
            paras.extend(p for p in f.read().split("\n\n") if p.strip())
    except OSError:
        pass
for name in sorted(glob.glob("/usr/share/common-licenses/*")):
    try:
        with open(name, encoding="utf-8", errors="replace") as f:
            paras.extend(p for p in f.read().split("\n\n") if p.strip())
    except OSError:
        pass
if not paras:
    paras = ["Lorem ipsum dolor sit amet, consectetur adipiscing elit."]
german = ["Gr\u00fc\u00dfe aus M\u00fcnchen, sch\u00f6ne Woche noch!",
          "Die \u00dcbertragung lief fehlerfrei, \u00c4nderungen folgen.",
          "Viele Gr\u00fc\u00dfe und bis bald."]
target = mb * 1024 * 1024
size, n = 0, 0
with open(out, "wb") as f:
    while size < target:
        n += 1
        lines = [f"From point{n % 97}@example.org  Mon Dec 14 12:{n % 60:02d}:00 2026",
                 f"From: Point {n % 97} <point{n % 97}@example.org>",
                 f"To: list{n % 7}@example.net",
                 f"Subject: Re: {random.choice(paras).splitlines()[0][:60]}",
                 f"Message-ID: <{n}.{random.randrange(10**9)}@example.org>",
                 "MIME-Version: 1.0",
                 "Content-Type: text/plain; charset=UTF-8", ""]
        for _ in range(random.randint(2, 8)):
            p = random.choice(paras).splitlines()
            if random.random() < 0.3:
                p = ["> " + l for l in p]
            lines.extend(p)
            if random.random() < 0.3:
                lines.append(random.choice(german))
            lines.append("")
        lines += ["-- ", f"Point {n % 97}", ""]
        data = "\n".join(lines).encode("utf-8", "replace")
        if n % 5 == 0:  # some mail in code page 437
            data = "\n".join(lines).encode("cp437", "replace")
        f.write(data)
        size += len(data)
PY

size=$(stat -c %s "$text")
echo "text: $size bytes, $(wc -l <"$text") lines"

bench_stamp start
# Repeated loads in one process (warm: the memory of the load before is
# reused), with the peak memory of that process.
DUNRIK_LISTER_TEXT="$text" /usr/bin/time -f "%M" -o "$work/ours.rss" \
  "$build/bench/dunrik_bench" --benchmark_filter='BM_ListerLoad/' --benchmark_format=console \
  --benchmark_counters_tabular=true | grep -E "BM_|Benchmark" || true

# Like with like: one load in a fresh process each, in ROUNDS rounds: ours
# in code page 437 without breaking (the bytes split into lines and stored,
# as the peers do), Python reading the file and splitting it into a list of
# lines (timed inside the process, as ours is), and wc -l as a whole
# process (the floor). Each prints "wall cpu" in seconds.
rounds=${ROUNDS:-5}
ours() {
  DUNRIK_LISTER_TEXT="$text" "$build/bench/dunrik_bench" --benchmark_filter='BM_ListerLoadOnce/0/' \
    --benchmark_format=json | python3 -c 'import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
print(b["real_time"] / 1000, b["cpu_time"] / 1000)'
}
with_python() {
  python3 -c 'import sys, time
t, c = time.perf_counter(), time.process_time()
l = open(sys.argv[1], "rb").read().splitlines()
print(time.perf_counter() - t, time.process_time() - c)' "$text"
}
with_wc() { bench_secs wc -l "$text"; }
ours >/dev/null; with_python >/dev/null; with_wc >/dev/null  # untimed: the page cache
bench_rounds "$rounds" "$work" ours with_python with_wc
/usr/bin/time -f "%M" -o "$work/wc.rss" wc -l "$text" >/dev/null
/usr/bin/time -f "%M" -o "$work/py.rss" python3 -c 'import sys; l = open(sys.argv[1], "rb").read().splitlines(); print(len(l))' "$text" >/dev/null
bench_stamp end
python3 - "$size" "$work" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from stats import median, column, paired
size, work = int(sys.argv[1]), sys.argv[2]
rss = lambda n: int(open(f"{work}/{n}.rss").read().split()[-1]) * 1024
t = lambda n, c: column(f"{work}/{n}.t", c)
print(f"peak memory: dunrik_bench {rss('ours') / size:.2f} x text  (one lister alive at a time)")
print(f"one load in a fresh process, medians of {len(t('ours', 1))} rounds: wall, CPU")
for name, n in (("dunrik lister", "ours"), ("python lines", "with_python"), ("wc -l", "with_wc")):
    print(f"{name:15} {1000 * median(t(n, 1)):7.1f} ms {1000 * median(t(n, 2)):7.1f} ms cpu")
print(f"ratio ours/python: wall {paired(t('ours', 1), t('with_python', 1)):.2f}, "
      f"cpu {paired(t('ours', 2), t('with_python', 2)):.2f}; ours/wc -l: wall {paired(t('ours', 1), t('with_wc', 1)):.2f}")
print(f"peak memory: wc -l {rss('wc') / size:.2f} x text, python lines {rss('py') / size:.2f} x text")
PY

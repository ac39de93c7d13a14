#!/usr/bin/env bash
# Loads 50 MB of mail text into the list viewer and times it beside two
# readers of the same file: wc -l (one pass over the bytes, the floor) and
# Python reading it into a list of lines. Prints the time per load and the
# peak memory of each process against the size of the text.
#   bench/lister_load.sh [MEGABYTES]
# The mail is made from the text files on this machine (package
# changelogs and licences as bodies; headers, quotes, German umlauts in
# UTF-8 and code page 437, signatures). Builds a release tree in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
mb=${1:-50}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench -j 3 >/dev/null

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

DUNRIK_LISTER_TEXT="$text" /usr/bin/time -f "%M" -o "$work/ours.rss" \
  "$build/bench/dunrik_bench" --benchmark_filter='BM_ListerLoad' --benchmark_format=console \
  --benchmark_counters_tabular=true | grep -E "BM_|Benchmark" || true
start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$work/wc.rss" wc -l "$text" >/dev/null
mid=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$work/py.rss" python3 -c 'import sys; l = open(sys.argv[1], "rb").read().splitlines(); print(len(l))' "$text" >/dev/null
end=$(date +%s.%N)
python3 - "$size" "$work" "$start" "$mid" "$end" <<'PY'
import sys
size, work = int(sys.argv[1]), sys.argv[2]
start, mid, end = map(float, sys.argv[3:6])
rss = lambda n: int(open(f"{work}/{n}.rss").read().split()[-1]) * 1024
print(f"peak memory: dunrik_bench {rss('ours') / size:.2f} x text  (one lister alive at a time)")
print(f"wc -l:          {1000 * (mid - start):7.1f} ms, peak {rss('wc') / size:.2f} x text")
print(f"python lines:   {1000 * (end - mid):7.1f} ms, peak {rss('py') / size:.2f} x text")
PY

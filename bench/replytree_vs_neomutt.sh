#!/usr/bin/env bash
# Times the reply tree and the reference index rebuild beside neomutt and
# notmuch on the same messages:
#  1. the reply tree of a 20,001-message thread (a root with FANOUT (500)
#     answers, each the head of a chain DEPTH (40) deep): ours built from
#     the root in the process (bench/replytree_bench.cpp); neomutt opening
#     the same thread as an mbox in tmux with sort=threads, from the start
#     until the index screen shows, and the same with the mailbox order
#     (the difference is neomutt's threading);
#  2. the reference index rebuilt over 200,000 messages (that thread and
#     EXTRA (179,999) more in threads of 50) beside `notmuch new` over the
#     same messages as a maildir into a fresh database. This is not like
#     with like: notmuch reads and parses every file and builds a full-text
#     index of every word besides its thread ids, our rebuild reads the
#     references of messages already in the base; notmuch has no way to
#     do less, and no other program a user would pick rebuilds only a
#     reference index. The script prints it as such.
# Ours: google-benchmark's time per iteration (the tree in the process, as
# the running program builds it). One untimed run of each side first, then
# RUNS (3) rounds, the order of ours, neomutt and notmuch turned every
# round; the medians of the rounds, the medians of the rounds' own ratios,
# and the date and load before the first round and after the last.
# Builds a release tree in build/bench; needs neomutt, notmuch and tmux
# (scripts/packages.d/bench/bench.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
runs=${RUNS:-3}
fanout=${FANOUT:-500}
depth=${DEPTH:-40}
extra=${EXTRA:-179999}
for p in neomutt notmuch tmux; do command -v $p >/dev/null || { echo "$p is not installed (scripts/setup bench)"; exit 1; }; done
bench_build dunrik_bench

work=$(mktemp -d)
sock="dunrik-tree-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# The same messages: the thread as an mbox, everything as a maildir.
python3 - "$fanout" "$depth" "$extra" "$work" <<'PY'
import datetime, os, sys
fanout, depth, extra, work = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
t0 = datetime.datetime(2026, 1, 1)
def mail(n, mid, ref):
    t = t0 + datetime.timedelta(minutes=n)
    h = (f"From: a@example.org\nTo: b@example.org\nSubject: {'Re: ' if ref else ''}Thread\n"
         f"Date: {t:%a, %d %b %Y %H:%M:%S} +0000\nMessage-ID: <{mid}>\n")
    if ref:
        h += f"In-Reply-To: <{ref}>\nReferences: <{ref}>\n"
    return t, h + "\ntext\n"
msgs = [("root@bench", "")]
for f in range(fanout):
    for d in range(depth):
        msgs.append((f"m{f}.{d}@bench", f"m{f}.{d - 1}@bench" if d else "root@bench"))
thread = len(msgs)
for e in range(extra):
    msgs.append((f"x{e}@bench", f"x{e - 1 - e * 7 % (e % 50)}@bench" if e % 50 else ""))
os.makedirs(f"{work}/md/cur"); os.makedirs(f"{work}/md/new"); os.makedirs(f"{work}/md/tmp")
with open(f"{work}/thread.mbox", "w") as mb:
    for n, (mid, ref) in enumerate(msgs):
        t, text = mail(n, mid, ref)
        if n < thread:
            mb.write(f"From a@example.org {t:%a %b %d %H:%M:%S %Y}\n" + text + "\n")
        with open(f"{work}/md/cur/{n}.bench:2,S", "w") as f:
            f.write(text)
print(thread, len(msgs))
PY

# neomutt: from the start until the index shows the thread's messages.
cat > "$work/open.py" <<'PY'
import subprocess, sys, time
sock, cmd, marker = sys.argv[1], sys.argv[2], sys.argv[3]
def tm(*a):
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", *a], capture_output=True, text=True).stdout
t0 = time.perf_counter()
tm("respawn-pane", "-k", "-t", "b", cmd)
while marker not in tm("capture-pane", "-p", "-t", "b"):
    if time.perf_counter() - t0 > 120:
        sys.exit("timed out; the screen:\n" + tm("capture-pane", "-p", "-t", "b"))
    time.sleep(0.002)
print(f"{time.perf_counter() - t0:.4f}")
PY
total=$((fanout * depth + 1))
mkdir -p "$work/Mail"  # else neomutt asks to create it
tm new-session -d -x 200 -y 60 -s b "sleep 86400"
tm set -g remain-on-exit on
printf '[database]\npath=%s/md\n[new]\ntags=\n[maildir]\nsynchronize_flags=false\n' "$work" >"$work/nm.cfg"

# The sides of a round, one line each, milliseconds: ours "tree rebuild
# messages references lines", neomutt "sort=threads mailbox-order", notmuch "new".
ours() {
  DUNRIK_TREE_FANOUT=$fanout DUNRIK_TREE_DEPTH=$depth DUNRIK_TREE_EXTRA=$extra \
    "$build/bench/dunrik_bench" --benchmark_filter='BM_ReplyTreeOfOneThread|BM_ReferenceIndexRebuild' \
    --benchmark_format=json >"$work/ours.json"
  python3 - "$work/ours.json" <<'PY'
import json, sys
o = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
for b in o.values():
    if b.get("error_occurred"):
        sys.exit("ours: " + b.get("error_message", "failed"))
def ms(b):
    return b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
tree, rebuild = o["BM_ReplyTreeOfOneThread"], o["BM_ReferenceIndexRebuild"]
print(ms(tree), ms(rebuild), int(rebuild["messages"]), int(rebuild["records"]), int(tree["lines"]))
PY
}
with_neomutt() {
  local sort t=()
  for sort in threads mailbox-order; do
    t+=("$(python3 "$work/open.py" "$sock" \
      "cd $work; env HOME=$work TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 neomutt -n -F /dev/null -R -e 'set sort=$sort' -f $work/thread.mbox" \
      "Msgs:$total")")
  done
  awk -v a="${t[0]}" -v b="${t[1]}" 'BEGIN { print a * 1000, b * 1000 }'
}
with_notmuch() {  # notmuch new into a fresh database over the maildir
  local t
  rm -rf "$work/md/.notmuch"
  t=$(NOTMUCH_CONFIG="$work/nm.cfg" bench_secs notmuch new --quiet)
  awk -v t="${t%% *}" 'BEGIN { print t * 1000 }'
}
ours >/dev/null; with_neomutt >/dev/null; with_notmuch >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$runs" "$work" ours with_neomutt with_notmuch
bench_stamp end
tm kill-server 2>/dev/null || true

python3 - "$work" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from stats import median, column, paired
work = sys.argv[1]
o = lambda c: column(f"{work}/ours.t", c)
tree, rebuild, nt, nm, nmt = o(1), o(2), column(f"{work}/with_neomutt.t", 1), column(f"{work}/with_neomutt.t", 2), \
    column(f"{work}/with_notmuch.t", 1)
threading = [a - b for a, b in zip(nt, nm)]
print(f"medians of {len(tree)} rounds")
print(f"reply tree of one thread of {int(o(5)[0]):,} messages:")
print(f"  ours (built in the process)              {median(tree):9.1f} ms")
print(f"  neomutt opening it, sort=threads         {median(nt):9.1f} ms   ours/neomutt {paired(tree, nt):6.3f}")
print(f"  neomutt opening it, mailbox order        {median(nm):9.1f} ms   (threading: {median(threading):.1f} ms,"
      f" ours/that {paired(tree, [max(t, 1) for t in threading]):.3f})")
print(f"reference index rebuilt over {int(o(3)[0]):,} messages ({int(o(4)[0]):,} references):")
print(f"  ours                                     {median(rebuild):9.1f} ms")
print(f"  notmuch new into a fresh database        {median(nmt):9.1f} ms   ours/notmuch {paired(rebuild, nmt):6.3f}")
print("  (not like with like: notmuch also parses every file and indexes every word)")
PY

#!/usr/bin/env bash
# Times ZModem transfers over a pty pair: our engine (tests' zmodem_demo,
# release build) as sender to lrzsz's rz and as receiver from sz, beside
# sz to rz. Two loads: one random 10 MiB file, and 200 files of 4 KiB.
# Every run is checked byte for byte. Needs lrzsz
# (scripts/packages.d/test/zmodem.txt). One untimed run of each pairing
# first, then ROUNDS (3) rounds, the order of the pairings turned every
# round; prints the medians with their spread (lowest to highest), the
# medians of the rounds' own ratios with theirs, and the date and load
# before the first round and after the last. A transfer is timed to the
# sender's end (it ends once the receiver confirmed every file and the
# session closed); the receiver is waited for afterwards, untimed, since
# rz may linger after a batch before it exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
bench_build zmodem_demo
demo=$(find "$build" -name zmodem_demo -type f -perm -u+x | head -1)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_stamp start
python3 - "$work" "$demo" "${ROUNDS:-3}" "$root/bench" <<'PY'
import filecmp, os, pty, shutil, subprocess, sys, time, tty
work, demo, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from stats import median
os.makedirs(f"{work}/big"); os.makedirs(f"{work}/many")
with open(f"{work}/big/random.bin", "wb") as f: f.write(os.urandom(10 << 20))
for i in range(200):
    with open(f"{work}/many/f{i:03d}.dat", "wb") as f: f.write(os.urandom(4096))

# Our debug log goes beside, not into the directories compared.
os.environ["DEBUG"] = f"{work}/debuglog.txt"

def run(sender, receiver, src, dst):
    m, s = pty.openpty()
    tty.setraw(s)
    files = sorted(os.listdir(src))
    if sender == "ours": scmd = [demo, "send"] + [f"{src}/{n}" for n in files]
    else: scmd = ["sz", "-q"] + files
    rcmd = [demo, "recv", dst] if receiver == "ours" else ["rz", "-q"]
    t = time.perf_counter()
    ps = subprocess.Popen(scmd, cwd=src, stdin=m, stdout=m, stderr=subprocess.DEVNULL)
    pr = subprocess.Popen(rcmd, cwd=dst, stdin=s, stdout=s, stderr=subprocess.DEVNULL)
    try:
        rs = ps.wait(timeout=1200)
        t = time.perf_counter() - t
        rr = pr.wait(timeout=60)
    finally:
        for p in (ps, pr):
            if p.poll() is None: p.kill(); p.wait()
    os.close(m); os.close(s)
    for n in files:
        got = f"{dst}/{n.upper() if receiver == 'ours' else n}"
        if not (os.path.exists(got) and filecmp.cmp(f"{src}/{n}", got, shallow=False)):
            raise SystemExit(f"{sender}->{receiver}: {n} differs or is missing")
    return t, rs, rr

results = {}
pairings = [("sz", "rz"), ("ours", "rz"), ("sz", "ours")]
def once(load, sender, receiver):
    dst = f"{work}/out-{load}-{sender}-{receiver}"
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    t, rs, rr = run(sender, receiver, f"{work}/{load}", dst)
    results.setdefault((load, sender, receiver), []).append(t)
    print(f"{load:5} {sender:>4} -> {receiver:<4} {t:8.2f} s  (exit {rs}/{rr})", flush=True)
for load in ("big", "many"):
    for s, r in pairings:  # untimed
        once(load, s, r)
results.clear()
for load in ("big", "many"):
    for n in range(rounds):
        for s, r in pairings[n % 3:] + pairings[:n % 3]:
            once(load, s, r)
def spread(xs, f):
    return f"{f(median(xs))} ({f(min(xs))}-{f(max(xs))})"
for load in ("big", "many"):
    base = results[(load, "sz", "rz")]
    secs = lambda s, r: spread(results[(load, s, r)], lambda v: f"{v:.2f}") + " s"
    ratio = lambda s, r: spread([x / y for x, y in zip(results[(load, s, r)], base)], lambda v: f"{v:.2f}") + "x"
    print(f"{load}: sz->rz {secs('sz', 'rz')}, ours->rz {secs('ours', 'rz')}, sz->ours {secs('sz', 'ours')}; "
          f"ours->rz {ratio('ours', 'rz')}, sz->ours {ratio('sz', 'ours')} of sz->rz "
          f"(medians of {rounds} rounds, lowest-highest in brackets)")
PY
bench_stamp end

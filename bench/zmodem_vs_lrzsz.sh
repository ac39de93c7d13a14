#!/usr/bin/env bash
# Times ZModem transfers over a pty pair: our engine (tests' zmodem_demo,
# release build) as sender to lrzsz's rz and as receiver from sz, beside
# sz to rz. Two loads: one random 10 MiB file, and 200 files of 4 KiB.
# Every run is checked byte for byte. Needs lrzsz
# (scripts/packages.d/test/zmodem.txt). One untimed run of each pairing
# first, then ROUNDS (3) rounds, the order of the pairings turned every
# round; prints the medians, the medians of the rounds' own ratios, and the
# date and load before the first round and after the last.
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
from stats import median, paired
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
        rs, rr = ps.wait(timeout=1200), pr.wait(timeout=60)
    finally:
        for p in (ps, pr):
            if p.poll() is None: p.kill(); p.wait()
    t = time.perf_counter() - t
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
for load in ("big", "many"):
    base = results[(load, "sz", "rz")]
    m = lambda s, r: median(results[(load, s, r)])
    print(f"{load}: sz->rz {m('sz', 'rz'):.2f} s, ours->rz {m('ours', 'rz'):.2f} s, sz->ours {m('sz', 'ours'):.2f} s; "
          f"ours->rz {paired(results[(load, 'ours', 'rz')], base):.2f}x, "
          f"sz->ours {paired(results[(load, 'sz', 'ours')], base):.2f}x of sz->rz (medians of {rounds} rounds)")
PY
bench_stamp end

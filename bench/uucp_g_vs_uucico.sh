#!/usr/bin/env bash
# Times one random 10 MiB file over the UUCP g protocol (window 7,
# 1024-byte packets) on a pty pair: our call (tests' uucp_g_demo, release
# build) sending to and receiving from a uucico slave, beside a uucico
# master doing the same with the same uucico slave. Every run is checked
# byte for byte. Needs Taylor UUCP (scripts/packages.d/test/uucp.txt).
# One untimed run of each side first, then ROUNDS (3) rounds, the order
# turned every round; prints the medians, the medians of the rounds' own
# ratios, and the date and load before the first round and after the last.
#   UUCP_BENCH_MB=n        another file size (MiB)
#   UUCP_BENCH_PROTO="G 7 4096"   another letter, window and packet size
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
bench_build uucp_g_demo
demo=$(find "$build" -name uucp_g_demo -type f -perm -u+x | head -1)

work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
bench_stamp start
python3 - "$work" "$demo" "${UUCP_BENCH_MB:-10}" "${ROUNDS:-3}" "$root/bench" ${UUCP_BENCH_PROTO:-g 7 1024} <<'PY'
import filecmp, os, pty, shutil, subprocess, sys, time, tty
work, demo, mb, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
sys.path.insert(0, sys.argv[5])
from stats import median, paired
letter, window, packet = sys.argv[6], sys.argv[7], sys.argv[8]
big = f"{work}/random.bin"
with open(big, "wb") as f: f.write(os.urandom(mb << 20))
# Our debug log goes beside, not into the directories compared.
os.environ["DEBUG"] = f"{work}/debuglog.txt"
PARAMS = (f"protocol {letter}\nprotocol-parameter {letter} window {window}\n"
          f"protocol-parameter {letter} packet-size {packet}\n")

def uucpdir(d, node, sysentry, port):
    """A uucico configuration of its own in d."""
    if os.path.exists(d): shutil.rmtree(d)
    for sub in ("spool", "pub", "log", "lock"): os.makedirs(f"{d}/{sub}")
    for src, dst in (("/usr/lib/uucp/uucico", "uucico"), ("/usr/bin/uucp", "uucp")):
        shutil.copy(src, f"{d}/{dst}")
    with open(f"{d}/config", "w") as f:
        f.write(f"nodename {node}\nspool {d}/spool\npubdir {d}/pub\nlogfile {d}/log/Log\n"
                f"statfile {d}/log/Stats\ndebugfile {d}/log/Debug\nlockdir {d}/lock\n"
                f"sysfile {d}/sys\nportfile {d}/port\n")
    with open(f"{d}/sys", "w") as f: f.write(sysentry)
    with open(f"{d}/port", "w") as f: f.write(port)
    subprocess.run(["chmod", "-R", "a+rwX", d], check=True)

def farend(d):
    """The slave: system farend, knows dunrik, reads its line on stdin."""
    uucpdir(d, "farend", f"system dunrik\ncalled-login ANY\n{PARAMS}local-send /\n"
            f"local-receive {d}/pub\nremote-send {d}/pub\nremote-receive {d}/pub\n",
            f"port stdinport\ntype stdin\nreliable true\n{PARAMS}")

def queue(d, dest):
    shutil.copy(big, f"{d}/random.bin")
    subprocess.run(f"cd {d} && ./uucp -I config -r -C random.bin '{dest}'", shell=True, check=True)

def slave(d, fd):
    return subprocess.Popen([f"{d}/uucico", "-I", f"{d}/config", "-p", "stdinport", "-q"],
                            stdin=fd, stdout=fd, stderr=subprocess.DEVNULL, cwd=d)

def finish(procs, main):
    t0 = time.perf_counter()
    rc = main.wait(timeout=600)
    t = time.perf_counter()
    for p in procs:
        try: p.wait(timeout=10)
        except subprocess.TimeoutExpired: p.kill(); p.wait()
    return t, rc

def ours(direction):
    far, me = f"{work}/far", f"{work}/ours"
    farend(far)
    for sub in ("out", "in", "files"): os.makedirs(f"{me}/{sub}", exist_ok=True)
    cmd = f"{me}/out/COMMAND"
    if direction == "send":
        shutil.copy(big, f"{me}/out/D-0001.OUT")
        with open(cmd, "w") as f: f.write(f"S D.dunrikD0001 ~/big joe - D.dunrikD0001 0666 \"\" {mb << 20}\n")
        got = f"{far}/pub/big"
    else:
        if os.path.exists(cmd): os.remove(cmd)
        queue(far, "dunrik!~/in/big")
        got = f"{me}/files/big"
        if os.path.exists(got): os.remove(got)
    m, s = pty.openpty(); tty.setraw(s)
    t0 = time.perf_counter()
    p = slave(far, m)
    d = subprocess.Popen([demo, letter, window, packet, cmd, f"{me}/in", f"{me}/files"], stdin=s, stdout=s,
                         stderr=open(f"{work}/ours.log", "w"), cwd=me)
    t, rc = finish([p], d)
    os.close(m); os.close(s)
    return t - t0, rc, got

def theirs(direction):
    far, me = f"{work}/far", f"{work}/master"
    farend(far)
    m, s = pty.openpty(); tty.setraw(s)
    os.chmod(os.ttyname(s), 0o666)  # uucico, started by root, runs as the uucp user
    uucpdir(me, "dunrik", f"system farend\nport ptyport\ntime any\nchat \"\"\n{PARAMS}local-send /\n"
            f"local-receive {me}/pub\nremote-send {me}/pub\nremote-receive {me}/pub\n",
            f"port ptyport\ntype direct\ndevice {os.ttyname(s)}\nspeed 57600\ncarrier false\n{PARAMS}")
    if direction == "send":
        queue(me, "farend!~/big")
        got = f"{far}/pub/big"
    else:
        queue(far, "dunrik!~/big")
        got = f"{me}/pub/big"
    # the master first: opening the line drops what waits on it, the
    # slave's greeting too
    d = subprocess.Popen([f"{me}/uucico", "-I", f"{me}/config", "-D", "-q", "-S", "farend"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=me)
    time.sleep(0.5)
    t0 = time.perf_counter()
    p = slave(far, m)
    t, rc = finish([p], d)
    os.close(m); os.close(s)
    return t - t0, rc, got

results = {}
def side(who, run):
    for direction in ("send", "receive"):
        t, rc, got = run(direction)
        if not (os.path.exists(got) and filecmp.cmp(big, got, shallow=False)):
            for log in (f"{work}/master/log/Log", f"{work}/far/log/Log", f"{work}/ours.log"):
                if os.path.exists(log): sys.stderr.write(open(log, errors="replace").read())
            raise SystemExit(f"{who} {direction}: the file differs or is missing (exit {rc})")
        results.setdefault((who, direction), []).append(t)
        print(f"{who:6} {direction:7} {letter} {window}/{packet} {mb} MiB {t:7.2f} s  {mb / t:6.2f} MiB/s  (exit {rc})", flush=True)
sides = [("uucico", theirs), ("ours", ours)]
for who, run in sides:  # untimed
    side(who, run)
results.clear()
for r in range(rounds):
    for who, run in (sides if r % 2 == 0 else sides[::-1]):
        side(who, run)
for direction in ("send", "receive"):
    o, u = results[("ours", direction)], results[("uucico", direction)]
    print(f"{direction}: ours {median(o):.2f} s, uucico {median(u):.2f} s; ours {paired(o, u):.2f}x "
          f"the time of uucico -> uucico (medians of {rounds} rounds)")
PY
bench_stamp end

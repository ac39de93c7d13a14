#!/usr/bin/env bash
# Opens a 10 MB message in the program's reader and the same text in less,
# each on a pseudo terminal of 80x25, and times (1) the first screen: ours
# from Enter on the message in its list to the screen that shows its first
# body line, less from its start to its first screen; (2) the end: from the
# key that goes to the end (ours End, less G), pressed as soon as the first
# screen stands, to the screen that shows the last line. The text's lines
# are LINELEN (87) characters long, so that each takes two rows at 80
# columns on both sides. What counts is what a terminal shows: the output
# is fed to a terminal emulator (python3-pyte), and a screen counts as
# shown when the emulated screen holds the text and the output then pauses
# for 30 ms (the time is that of its last byte). One untimed run of each
# first, then RUNS (5) rounds, the order of the two turned every round;
# prints the medians, the medians of the rounds' own ratios, and the date
# and load before the first round and after the last. Builds a release
# binary in build/bench (unless DUNRIK_BENCH_BIN names a program built
# elsewhere). Needs less and python3 with python3-pyte (scripts/setup bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
runs=${RUNS:-5}
for p in less python3; do command -v $p >/dev/null || { echo "$p is not installed"; exit 1; }; done
. "$root/bench/terminal_python.sh"
if [ -n "${DUNRIK_BENCH_BIN:-}" ]; then
  bin="$DUNRIK_BENCH_BIN"
else
  bench_build dunrik dunrik_res
  bin="$build/dunrik"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "${LINELEN:-87}" <<'PY'
import random, sys
work, linelen = sys.argv[1], int(sys.argv[2])
r = random.Random(11)
words = ("punkt netz anruf brett nachricht absender betreff bezug puffer ablage "
         "server text zeile absatz rand umbruch fenster taste block datei").split()
lines = []
n = 0
size = 0
while size < 10 * 1024 * 1024:
    n += 1
    s = f"z{n:07d}"
    while len(s) < linelen:
        s += " " + r.choice(words)
    s = s[:linelen]
    lines.append(s)
    size += len(s) + 2
lines[-1] = "THE-LAST-LINE"
body = "\r\n".join(lines) + "\r\n"
open(f"{work}/big.txt", "w").write(body.replace("\r\n", "\n"))
h = ["EMP: /BENCH/BIG", "ABS: big@example.org", "BET: Big", "EDA: 20261205120000W+0",
     "MID: big1@example.org", f"LEN: {len(body)}"]
open(f"{work}/BIG.ZER", "wb").write(("\r\n".join(h) + "\r\n\r\n" + body).encode())
PY

cat > "$work/drive.py" <<'PY'
import os, sys, time, select
sys.path.insert(0, sys.argv[4])
from editor_pty import spawn, terminal, until_shown
# One emulated terminal per program run.
term = terminal()
if term is None:
    raise SystemExit("python3-pyte is missing")
def until(fd, text, t0, limit=120.0):
    return until_shown(fd, term, text, t0, limit)
def send(fd, s, pause=0.3):
    os.write(fd, s)
    time.sleep(pause)
def drain(fd):
    r, _, _ = select.select([fd], [], [], 0.3)
    while r:
        term.feed(os.read(fd, 65536))
        r, _, _ = select.select([fd], [], [], 0.3)
def stop(pid, fd, keys):
    for k in keys:
        try:
            send(fd, k, 0.2)
        except OSError:
            break
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and not os.waitpid(pid, os.WNOHANG)[0]:
        time.sleep(0.05)
    try:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    except (ProcessLookupError, ChildProcessError):
        pass
    os.close(fd)
mode, work, binary = sys.argv[1], sys.argv[2], sys.argv[3]
home = f"{work}/home"
if mode == "setup":
    os.makedirs(home, exist_ok=True)
    open(f"{home}/NEUES.DAT", "w").write("2001010000\r\n")
    os.environ["DUNRIK_HOME"] = home
    pid, fd = spawn([binary, f"/ip:{work}/BIG.ZER"])
    t0 = time.monotonic()
    until(fd, "nglish ?", t0); send(fd, b"e")
    until(fd, "RFC/Client", t0); send(fd, b"\r"); send(fd, b"Box\r"); send(fd, b"user@example.org\r")
    until(fd, "test version", t0); send(fd, b"\r")
    until(fd, "/BENCH/BIG", t0)
    stop(pid, fd, [b"q", b"\r"])
elif mode == "ours":
    os.environ["DUNRIK_HOME"] = home
    pid, fd = spawn([binary])
    t0 = time.monotonic()
    until(fd, "test version", t0); send(fd, b"\r")
    until(fd, "/BENCH/BIG", t0)
    send(fd, b"\x1b[H")        # Home: the only board
    send(fd, b"\r")            # its messages
    until(fd, "Big", time.monotonic())
    send(fd, b"\x1b[H")
    drain(fd)
    t1 = time.monotonic()
    os.write(fd, b"\r")
    first = until(fd, "z0000001", t1)
    t2 = time.monotonic()
    os.write(fd, b"\x1b[F")    # End
    end = until(fd, "THE-LAST-LINE", t2)
    stop(pid, fd, [b"\x1b", b"\x1b", b"q", b"\r"])
    print(f"{first * 1000:.1f} {end * 1000:.1f}")
else:
    t0 = time.monotonic()
    pid, fd = spawn(["less", f"{work}/big.txt"])
    first = until(fd, "z0000001", t0)
    t2 = time.monotonic()
    os.write(fd, b"G")
    end = until(fd, "THE-LAST-LINE", t2)
    stop(pid, fd, [b"q"])
    print(f"{first * 1000:.1f} {end * 1000:.1f}")
PY

$py "$work/drive.py" setup "$work" "$bin" "$root/bench"
# One line a run, milliseconds: "first-screen end".
ours() { $py "$work/drive.py" ours "$work" "$bin" "$root/bench"; }
with_less() { $py "$work/drive.py" less "$work" - "$root/bench"; }
ours >/dev/null; with_less >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$runs" "$work" ours with_less
bench_stamp end
echo "10 MB message of ${LINELEN:-87}-character lines, 80x25"
python3 "$root/bench/stats.py" row "first screen" ms ours "$work/ours.t:1" less "$work/with_less.t:1"
python3 "$root/bench/stats.py" row "end" ms ours "$work/ours.t:2" less "$work/with_less.t:2"

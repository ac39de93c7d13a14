#!/usr/bin/env bash
# Times the browser's message list beside neomutt's index on the same
# messages: one board of COUNT (50,000) generated messages imported into a
# program directory, and the same messages as an mbox for `neomutt -f`.
# Both run in tmux at 80x25 and at 200x60 and get the same keys: the time
# to the first screen (ours: the board list, then Enter opens the board;
# theirs: the index), then End, Home and 100 times PgDn (neomutt: its
# keys "*" and "=" for the last and first entry), each key timed
# from sending it until the pane shows its result (polled every 2 ms, the
# same for both; the tmux round trip is part of every key's time). Prints
# the times per key, the slowest and the median key of each program, and
# the ratios ours/theirs. The median of RUNS (3) runs, the order of the two
# programs turned every run (the ratios: the medians of the runs' own), and
# the date and load before the first run and after the last.
# Builds a release tree in build/bench; needs neomutt
# (scripts/packages.d/bench/browser_bench.txt) and tmux.
count=${COUNT:-50000}
. "$(dirname "$0")/browser_bench_base.sh"

# Times one session: prints "first END HOME PGDN1 .. PGDN100" in seconds.
cat > "$work/drive.py" <<'PY'
import subprocess, sys, time
sock, first, marker_end, marker_home = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
openkey = sys.argv[5]  # key that opens the list after the first screen ("" none)
endkey, homekey = sys.argv[7], sys.argv[8]
def tm(*a):
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", *a], capture_output=True, text=True).stdout
def screen():
    return tm("capture-pane", "-p", "-t", "b")
def waituntil(pred, limit=60):
    t0 = time.perf_counter()
    while time.perf_counter() - t0 < limit:
        s = screen()
        if pred(s):
            return time.perf_counter(), s
        time.sleep(0.002)
    sys.exit("timed out; the screen:\n" + screen())
t0 = time.perf_counter()
tm("respawn-pane", "-k", "-t", "b", sys.argv[6])
t1, s = waituntil(lambda s: first in s)
times = [t1 - t0]
if openkey:
    tm("send-keys", "-t", "b", openkey)
    _, s = waituntil(lambda s: "Msg 00001" in s)
def key(k, pred):
    global s
    t0 = time.perf_counter()
    tm("send-keys", "-t", "b", k)
    t1, s = waituntil(pred)
    times.append(t1 - t0)
key(endkey, lambda x: marker_end in x)
key(homekey, lambda x: marker_home in x and marker_end not in x)
# The first row is left out of the comparison: it holds our clock.
for i in range(100):
    before = s.splitlines()[1:]
    key("PageDown", lambda x: x.splitlines()[1:] != before)
print(" ".join(f"{t:.4f}" for t in times))
PY

# tmux's own round trip: cat in the same pane echoes a letter through the
# terminal; sending it and seeing it takes what every key above pays on top
# of the program's own time. Prints 100 key times.
cat > "$work/roundtrip.py" <<'PY'
import subprocess, sys, time
sock = sys.argv[1]
def tm(*a):
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", *a], capture_output=True, text=True).stdout
tm("respawn-pane", "-k", "-t", "b", "cat")
time.sleep(0.3)
times = []
for i in range(100):
    n = tm("capture-pane", "-p", "-t", "b").count("x")
    t0 = time.perf_counter()
    tm("send-keys", "-t", "b", "x")
    while tm("capture-pane", "-p", "-t", "b").count("x") == n:
        if time.perf_counter() - t0 > 10:
            sys.exit("timed out")
        time.sleep(0.002)
    times.append(time.perf_counter() - t0)
    if i % 50 == 49:
        tm("send-keys", "-t", "b", "C-u")
        time.sleep(0.05)
print(" ".join(f"{t:.4f}" for t in times))
PY

session() {  # session W H: one run of each program, one line each
  local w=$1 h=$2 last
  last=$(printf 'Msg %05d' "$count")
  tm kill-server 2>/dev/null || true
  tm new-session -d -x "$w" -y "$h" -s b "sleep 600"
  tm set -g remain-on-exit on
  tm set -g window-size manual
  ourconfig "$h" "$w"
  for side in $(bench_order "$r" ours theirs); do
    if [ "$side" = ours ]; then
      python3 "$work/drive.py" "$sock" "/BENCH/BOARD" "$last" "Msg 00001" Enter \
        "cd $work; env DUNRIK_HOME=$work/home TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=25 $build/dunrik /nb" \
        End Home > "$work/ours.$w.$r"
    else
      python3 "$work/drive.py" "$sock" "Msg 00001" "$last" "Msg 00001" "" \
        "cd $work; env HOME=$work TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 neomutt -n -F /dev/null -R -e 'set sort=mailbox-order' -f $work/base.mbox" \
        '*' '=' > "$work/theirs.$w.$r"
    fi
  done
  python3 "$work/roundtrip.py" "$sock" > "$work/tmux.$w.$r"
  tm kill-server 2>/dev/null || true
}

bench_stamp start
for r in $(seq "$runs"); do
  session 80 25
  session 200 60
done
bench_stamp end

python3 - "$work" "$runs" "$count" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
from stats import median, paired
work, runs, count = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def rows(who, w):
    return [list(map(float, open(f"{work}/{who}.{w}.{r}").read().split())) for r in range(1, runs + 1)]
def load(who, w):
    return [median(col) for col in zip(*rows(who, w))]
def parts(run):  # first screen, End, Home, the 100 PgDn together
    return [run[0], run[1], run[2], sum(run[3:])]
print(f"{count} messages in one list; median of {runs} runs; seconds")
for w, h in ((80, 25), (200, 60)):
    o, t = load("ours", w), load("theirs", w)
    names = ["first screen", "End", "Home", "100 x PgDn"]
    orun, trun = [parts(x) for x in rows("ours", w)], [parts(x) for x in rows("theirs", w)]
    print(f"{w}x{h}:")
    for i, n in enumerate(names):
        a, b = [x[i] for x in orun], [x[i] for x in trun]
        print(f"  {n:13s} ours {median(a):8.4f}  neomutt {median(b):8.4f}  ours/neomutt {paired(a, b):6.2f}")
    print(f"  slowest key   ours {max(o[1:]) * 1000:6.1f} ms  neomutt {max(t[1:]) * 1000:6.1f} ms")
    print(f"  median key    ours {median(o[1:]) * 1000:6.1f} ms  neomutt {median(t[1:]) * 1000:6.1f} ms")
    rt = median(load("tmux", w))
    print(f"  tmux's round trip (cat echoing a key, median) {rt * 1000:6.1f} ms; slowest key less it:"
          f" ours {(max(o[1:]) - rt) * 1000:6.1f} ms  neomutt {(max(t[1:]) - rt) * 1000:6.1f} ms")
PY

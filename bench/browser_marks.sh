#!/usr/bin/env bash
# Times marking in the browser beside neomutt's tagging on the same
# messages: one board of COUNT (20,000) generated messages, in tmux at
# 80x25. Ours: the board opens; Message, All, Mark marks every message;
# Space unmarks one and marks it again (the mark list is a sorted list:
# one insert, no walk over it); F10 and Down open the menu with 20,000
# marks in the message list and in the mark list (which puts its marks in
# record order around the menu); Search, Marked opens the mark list.
# neomutt: "T~A" tags every message, "t" untags one and tags it again.
# Each key is timed from sending it until the pane shows its result
# (polled every 2 ms; the tmux round trip is part of every time). Prints
# the median of RUNS (3) runs per key, in milliseconds.
# Builds a release tree in build/bench; needs neomutt
# (scripts/packages.d/bench/browser_bench.txt) and tmux.
count=${COUNT:-20000}
. "$(dirname "$0")/browser_bench_base.sh"
ourconfig 25 80

cat > "$work/drive.py" <<'PY'
import subprocess, sys, time
sock, who, cmd = sys.argv[1], sys.argv[2], sys.argv[3]
def tm(*a):
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", *a], capture_output=True, text=True).stdout
def screen():
    return tm("capture-pane", "-p", "-t", "b")
def waituntil(pred, limit=120):
    t0 = time.perf_counter()
    while time.perf_counter() - t0 < limit:
        s = screen()
        if pred(s):
            return time.perf_counter()
        time.sleep(0.002)
    sys.exit(f"{who}: timed out; the screen:\n" + screen())
def send(*keys):
    tm("send-keys", "-t", "b", *keys)
def key(name, keys, pred, pause=0.0):
    # Keys before the last one are sent and given a moment; the last is timed.
    for k in keys[:-1]:
        send(k)
        time.sleep(0.3)
    time.sleep(pause)
    t0 = time.perf_counter()
    send(keys[-1])
    t1 = waituntil(pred)
    times[name] = t1 - t0
    time.sleep(0.2)
times = {}
tm("respawn-pane", "-k", "-t", "b", cmd)
lines = lambda s: s.splitlines()[3:22]
if who == "ours":
    mark = lambda l: "\u25a0" in l[:12]
    waituntil(lambda s: "/BENCH/BOARD" in s)
    send("Enter")
    waituntil(lambda s: "Msg 00001" in s)
    key("mark all", ["F10", "m", "a", "m"],  # Message, All, Mark
        lambda s: "Keep" not in s and all(mark(l) for l in lines(s)[1:]))
    key("unmark one (Space; neomutt t)", ["Space"], lambda s: not mark(lines(s)[1]))
    key("mark it again", ["Up", "Space"], lambda s: mark(lines(s)[1]))
    # A pull-down is open while a frame corner shows.
    key("menu with the marks (F10, Down)", ["F10", "Down"], lambda s: "\u2510" in s)
    key("menu closed (Esc, Esc)", ["Escape", "Escape"], lambda s: "\u2510" not in s, 0.3)
    key("mark list opens (Search, Marked)", ["F10", "s", "m"], lambda s: "Marked messages:" in s)
    key("menu in the mark list (F10, Down)", ["F10", "Down"], lambda s: "\u2510" in s)
    key("mark list's menu closed (Esc, Esc)", ["Escape", "Escape"], lambda s: "\u2510" not in s, 0.3)
else:
    tagged = lambda l: len(l) > 6 and "*" in l[:8]
    waituntil(lambda s: "Msg 00001" in s)
    key("mark all", ["T", "~A", "Enter"], lambda s: all(tagged(l) for l in s.splitlines()[1:20]))
    key("unmark one (Space; neomutt t)", ["t"], lambda s: not tagged(s.splitlines()[1]))
    key("mark it again", ["Up", "t"], lambda s: tagged(s.splitlines()[1]))
for k, v in times.items():
    print(f"{k}\t{v:.4f}")
PY

ours() {
  rm -f "$work/home/"*.LCK 2>/dev/null || true
  python3 "$work/drive.py" "$sock" ours \
    "cd $work; env DUNRIK_HOME=$work/home TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=25 $build/dunrik /nb" \
    > "$work/ours.$r"
}
theirs() {
  python3 "$work/drive.py" "$sock" theirs \
    "cd $work; env HOME=$work TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 neomutt -n -F /dev/null -e 'set sort=mailbox-order' -f $work/base.mbox" \
    > "$work/theirs.$r"
}
bench_stamp start
for r in $(seq "$runs"); do
  tm kill-server 2>/dev/null || true
  tm new-session -d -x 80 -y 25 -s b "sleep 600"
  tm set -g remain-on-exit on
  tm set -g window-size manual
  for side in $(bench_order "$r" ours theirs); do "$side"; done
  tm kill-server 2>/dev/null || true
done
bench_stamp end

python3 - "$work" "$runs" "$count" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
from stats import median, paired
work, runs, count = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def load(who):
    runs_ = [dict(l.rstrip("\n").split("\t") for l in open(f"{work}/{who}.{r}")) for r in range(1, runs + 1)]
    return {k: [float(x[k]) for x in runs_] for k in runs_[0]}
o, t = load("ours"), load("theirs")
print(f"{count} messages in one board, 80x25; median of {runs} runs; milliseconds per key")
for k, v in o.items():
    peer = f"  neomutt {median(t[k]) * 1000:8.1f}  ours/neomutt {paired(v, t[k]):5.2f}" if k in t else ""
    print(f"  {k:38s} ours {median(v) * 1000:8.1f}{peer}")
PY

#!/usr/bin/env bash
# The calendar and the screenshot on a real terminal (tmux, 80x25,
# English): Alt-K shows the current month with its weekdays in the columns
# ncal gives them, Right turns to the next month, Esc closes it; Alt-I
# writes the screen into a file of the extract directory that equals what
# tmux shows (capture-pane), row by row; Alt-1 starts the screen saver.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram calscreen

firstserverstart

# The calendar of this month.
m=$(date +%-m); y=$(date +%Y)
tm send-keys -t demo M-k
waitfor "$(printf 'Month %2d/%4d' "$m" "$y")"
waitfor "Mo  Tu  We  Th  Fr  Sa  Su"
# Day 1 stands in the column of its weekday (Monday first), on row 13.
wd=$(date -d "$y-$m-01" +%u)
col=$((41 + 4 * wd))
cell=$(pane | sed -n 13p | python3 -c 'import sys; c = int(sys.argv[1]); print(sys.stdin.read()[c - 1:c + 1])' "$col")
[ "$cell" = " 1" ] || fail "day 1 is not in column $col (weekday $wd): '$cell'"
# The last day of the month lies where ncal puts it.
last=$(ncal -h -M "$m" "$y" | tr -s ' ' '\n' | grep -E '^[0-9]+$' | tail -2 | head -1)
pane | sed -n '13,18p' | grep -qE "(^| )$last( |$)" || fail "day $last is missing"
tm send-keys -t demo Right
nm=$((m % 12 + 1)); ny=$y; [ "$m" -eq 12 ] && ny=$((y + 1))
waitfor "$(printf 'Month %2d/%4d' "$nm" "$ny")"
tm send-keys -t demo Escape
gone "Mo  Tu  We  Th  Fr  Sa  Su"

# The screenshot of the board list.
tm send-keys -t demo M-i
waitfor "Screenshot"
tm send-keys -t demo -l "shot.txt"
tm send-keys -t demo Enter
waitfor "OK."
gone "OK."
sleep 0.3
shot=$(find "$home" -iname 'shot.txt' | head -1)
[ -n "$shot" ] || fail "no screenshot file"
[ "$(stat -c %s "$shot")" -eq 2050 ] || fail "the screenshot has $(stat -c %s "$shot") bytes, not 25 x 82"
pane | head -25 > "$work/pane.txt"
python3 - "$shot" "$work/pane.txt" <<'PY' || { pane; exit 1; }
import re, sys
glyphs = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
def cell(b):
    if b < 32: return glyphs[b]
    if b == 0x7f: return "⌂"
    return bytes([b]).decode("cp437")
data = open(sys.argv[1], "rb").read()
rows = data.split(b"\r\n")[:25]
shot = ["".join(cell(b) for b in r).rstrip() for r in rows]
pane = [l.rstrip("\n").rstrip() for l in open(sys.argv[2], encoding="utf-8")]
pane += [""] * (25 - len(pane))
clock = re.compile(r"\d\d[: ]\d\d([: ]\d\d)?")  # the clock, its colon flashing
bad = [i + 1 for i in range(25) if clock.sub("hh:mm", shot[i]) != clock.sub("hh:mm", pane[i])]
if bad:
    for i in bad:
        print("row", i, "file:", repr(shot[i - 1]))
        print("row", i, "pane:", repr(pane[i - 1]))
    sys.exit(1)
PY

# Alt-1 starts the screen saver: the screen goes dark until a key, which
# the program never sees; then the board list is back.
tm send-keys -t demo M-1
gone "No board has messages"
tm send-keys -t demo Tab
waitfor "No board has messages"
sleep 0.5
pane | sed -n 2p | grep -qF "List new messages" || fail "the key that ended the saver reached the program"

quitprogram
echo "calendar, screenshot and screen saver: all checks passed"

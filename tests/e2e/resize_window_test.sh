#!/usr/bin/env bash
# The program follows the terminal's size (tmux, UTF-8): started in a
# 132x43 terminal it shows 132x43 at once; a size change while a dialog is
# open (the server list, and a list opened from it) redraws the screen at
# the new size at once: the frame under the windows built for the new
# width (key bar in the last row, separators the full width, the clock in
# the menu bar only), each window whole with what it showed, a centred one
# centred anew, the list on top as high as the new size allows, and dialogs
# opened afterwards laid out for the new size. A pick list opened after
# several changes opens below its field; Ctrl-L repairs a garbled screen.
# The help window and the reader, as high as the screen allows, follow
# each change while they are open.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram resize
row() { pane | sed -n "$1p"; }
bar() { printf "$1%.0s" $(seq "$2"); }
# size COLS LINES: the screen is built at COLS x LINES (key bar in the last
# row, both separators the full width, the view's key line on row 2 only).
size() {
  local i
  for i in $(seq 100); do
    [ "$(row $(($2 - 1)))" = "$(bar ▄ "$1")" ] && break
    sleep 0.1
  done
  [ "$(row 3)" = "$(bar ▀ "$1")" ] || fail "$1x$2: upper separator"
  [ "$(row $(($2 - 1)))" = "$(bar ▄ "$1")" ] || fail "$1x$2: lower separator"
  row "$2" | grep -q "^F1" || fail "$1x$2: no key bar in the last row"
  row 2 | grep -q "Tab / Quit$" || fail "$1x$2: key line"
}
# intact COLS LINES [BEFORE [ROWS]]: the screen with windows open is whole
# at COLS x LINES: the lower separator and the key bar for that width, the
# clock in row 1 only, every frame closed (corners, sides and bottom in
# line), nothing below the key bar; with BEFORE (a screen before the
# change) the outermost window shows what it showed then, centred if it
# was; with ROWS it is ROWS rows high (frame included) and shows the same
# first line and the same buttons.
intact() {
  local i
  for i in $(seq 100); do
    [ "$(row 1 | wc -L)" -ge $(($1 - 2)) ] && row "$2" | grep -q "^F1" && break
    sleep 0.1
  done
  sleep 0.3
  pane > "$work/now.txt"
  python3 - "$1" "$2" "$work/now.txt" "${3:-}" "${4:-0}" <<'PY' || fail "$1x$2: the screen is not whole"
import re, sys
cols, lines, now, before, height = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
def read(p):
    return open(p, encoding="utf-8").read().split("\n")
def frames(rows):
    """Every closed frame as (top, left, bottom, right); a frame that is not
    closed ends the check."""
    out = []
    for t, r in enumerate(rows):
        for l, ch in enumerate(r):
            if ch not in "┌╔":
                continue
            right = "┐" if ch == "┌" else "╗"
            lside, rside = ("│├", "│┤") if ch == "┌" else ("║╟╠", "║╢╣")
            bl, br = ("└", "┘") if ch == "┌" else ("╚", "╝")
            rr = r.find(right, l + 1)
            if rr < 0:
                sys.exit(f"row {t + 1}: no corner right of column {l + 1}")
            b = t + 1
            while b < len(rows) and len(rows[b]) > rr and rows[b][l] in lside and rows[b][rr] in rside:
                b += 1
            if b >= len(rows) or len(rows[b]) <= rr or rows[b][l] != bl or rows[b][rr] != br:
                sys.exit(f"frame from row {t + 1}, column {l + 1}: not closed at row {b + 1}")
            out.append((t, l, b, rr))
    return out
rows = read(now)[:lines]
if len(rows) != lines or any(len(r) > cols for r in rows):
    sys.exit("the screen's size")
now_frames = frames(rows)
if not now_frames:
    sys.exit("no window on the screen")
# Outside the windows (and their shadows): the separators the full width,
# the key bar in the last row.
def free(y, x):
    return not any(t <= y <= b + 1 and l <= x <= r + 1 for t, l, b, r in now_frames)
for y, ch in ((2, "▀"), (lines - 2, "▄")):
    r = rows[y].ljust(cols)
    if any(free(y, x) and r[x] != ch for x in range(cols)):
        sys.exit(f"row {y + 1}: the separator is broken")
if not rows[lines - 1].startswith("F1"):
    sys.exit("no key bar in the last row")
clock = re.compile(r"[0-9][0-9][: ][0-9][0-9]\s*$")
if not clock.search(rows[0]) or len(rows[0]) < cols - 2 or any(clock.search(r) for r in rows[1:]):
    sys.exit("the clock is not (only) at the right end of the menu bar")
if before:
    old = read(before)
    oldcols = max(len(r) for r in old)
    ot, ol, ob, orr = max(frames(old), key=lambda f: (f[2] - f[0]) * (f[3] - f[1]))
    nt, nl, nb, nr = max(now_frames, key=lambda f: (f[2] - f[0]) * (f[3] - f[1]))
    block = lambda rs, t, l, b, r: [rs[y][l:r + 1] for y in range(t, b + 1)]
    was, shows = block(old, ot, ol, ob, orr), block(rows, nt, nl, nb, nr)
    if height:
        if len(shows) != height:
            sys.exit(f"the list is {len(shows)} rows high, not {height}")
        was, shows = was[:2] + was[-2:], shows[:2] + shows[-2:]
    if was != shows:
        sys.exit("the window does not show what it showed")
    if abs(ol - (oldcols - 1 - orr)) <= 2 and abs(nl - (cols - 1 - nr)) > 2:
        sys.exit("a centred window is not centred anew")
PY
}

greetingfixture "$work/FIX.ZER"
tm resize-window -t demo -x 132 -y 43
firststart "$work/FIX.ZER" "/DUNRIK/TALK"
gone "test version"
size 132 43

# serverlist: Edit, Servers open the server list.
serverlist() {
  tm send-keys -t demo F10 e
  waitfor "Servers"
  tm send-keys -t demo s
  waitfor "Net type"
}
# closeall: Esc until the server list is gone.
closeall() {
  local i
  for i in 1 2 3 4 5 6; do
    pane | grep -q "Net type" || break
    tm send-keys -t demo Escape
    sleep 0.4
  done
  gone "Net type"
}
tm resize-window -t demo -x 80 -y 25
size 80 25
# The server list open: grow, shrink, and again a size in between; after
# each change the screen is whole and the list shows what it showed, as
# many lines as the new size gives it (the list, its buttons and frame).
serverlist
for to in "132 43 32" "80 25 18" "132 43 32" "80 25 18" "100 30 23"; do
  set -- $to
  pane > "$work/before.txt"
  tm resize-window -t demo -x "$1" -y "$2"
  intact "$1" "$2" "$work/before.txt" "$3"
done
# Output that garbles the terminal's picture: Ctrl-L draws it anew.
printf 'GARBLE%.0s' $(seq 20) > "$(tm display -p -t demo '#{pane_tty}')"
for i in $(seq 50); do pane | grep -q GARBLE && break; sleep 0.1; done
pane | grep -q GARBLE || fail "the terminal was not garbled"
tm send-keys -t demo C-l
for i in $(seq 100); do pane | grep -q GARBLE || break; sleep 0.1; done
pane | grep -q GARBLE && fail "Ctrl-L left the garbled picture"
intact 100 30
# A dialog opened now is laid out for 100x30.
tm send-keys -t demo Escape
sleep 0.4
tm send-keys -t demo Escape
sleep 0.4
closeall
size 100 30
serverlist
intact 100 30
# With a dialog opened from it (a new entry) and the list of net types
# opened from that one on top.
tm resize-window -t demo -x 80 -y 25
intact 80 25
tm send-keys -t demo n
waitfor "New server"
tm send-keys -t demo F2
waitfor "ZConnect"
for to in "132 43" "80 25" "132 43"; do
  set -- $to
  pane > "$work/before.txt"
  tm resize-window -t demo -x "$1" -y "$2"
  intact "$1" "$2" "$work/before.txt"
done
tm resize-window -t demo -x 80 -y 25
intact 80 25
closeall
size 80 25
pane | grep -q "┌\|└" && fail "a box left over"

# A form on its own (Config, Display, Boards) through several changes of
# size: the pick list of its last field opens right below the field, at
# its value.
tm send-keys -t demo F10 c
waitfor "Display.."
tm send-keys -t demo d
waitfor "Boards"
tm send-keys -t demo b
waitfor "Separators"
for to in "132 43" "80 25" "132 43" "80 25" "132 43"; do
  set -- $to
  tm resize-window -t demo -x "$1" -y "$2"
  intact "$1" "$2"
done
# shellcheck disable=SC2046
tm send-keys -t demo $(printf 'Down %.0s' $(seq 6))
sleep 0.5
tm send-keys -t demo F2
waitfor "│ none"
sleep 0.3
pane > "$work/pick.txt"
python3 - "$work/pick.txt" <<'PY' || fail "the pick list is not below its field"
import sys
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")
field = next(y for y, r in enumerate(rows) if "Separators " in r and "↓" in r)
value = rows[field].index("comment")
top = next(y for y, r in enumerate(rows) if "│ none" in r) - 1
left = rows[top + 1].index("│ none")
if top != field + 1 or abs(left - value) > 2:
    sys.exit(f"field in row {field + 1} at column {value + 1}, list from row {top + 1} at column {left + 1}")
PY
tm send-keys -t demo Escape
gone "│ none"
tm send-keys -t demo Escape
gone "Separators"
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Escape
sleep 0.3

# settles ARGS...: the screen until the check read from standard input
# (python on $work/now.txt and ARGS) passes; fails with the check's word
# after a generous bound.
settles() {
  local i why="" check
  check=$(cat)
  for i in $(seq 60); do
    pane > "$work/now.txt"
    why=$(python3 -c "$check" "$work/now.txt" "$@" 2>&1) && return 0
    sleep 0.1
  done
  fail "$why"
}
# The help window over the board list is as high as the screen gives it
# ((lines - 25) / 2 + 18 rows) through each change, showing its page;
# closed, the board list is built for the size in use.
helpbox() {
  settles "$1" <<'PY'
import sys
rows, lines = open(sys.argv[1], encoding="utf-8").read().split("\n"), int(sys.argv[2])
top = next((y for y, r in enumerate(rows) if "╔" in r), None)
if top is None or "Help:  The board list" not in rows[top + 1]:
    sys.exit("the help window does not show its page")
x = rows[top].index("╔")
bottom = next((y for y in range(top + 1, len(rows)) if len(rows[y]) > x and rows[y][x] == "╚"), -1)
if bottom - top + 1 != (lines - 25) // 2 + 18:
    sys.exit(f"{lines} lines: the help window is {bottom - top + 1} rows high")
PY
}
tm send-keys -t demo F1
waitfor "Help:  The board list"
for to in "80 25" "132 43" "100 30"; do
  set -- $to
  tm resize-window -t demo -x "$1" -y "$2"
  helpbox "$2"
  intact "$1" "$2"
done
tm send-keys -t demo Escape
gone "Help:"
size 100 30
row 4 | grep -qF "/DUNRIK/TALK" || fail "100x30: the board list after the help window"

# The reader over the whole screen follows each change: its status line the
# full width, the message's header and text, nothing of the screen under
# it.
reader() {
  settles "$1" "$2" <<'PY'
import sys
rows, cols, lines = open(sys.argv[1], encoding="utf-8").read().split("\n"), int(sys.argv[2]), int(sys.argv[3])
rows = rows[:lines]
if not rows[0].endswith("/DUNRIK/TALK") or len(rows[0]) != cols:
    sys.exit(f"{cols}x{lines}: the status line is not the full width")
if not any(r.startswith("Subject   : Greeting") for r in rows) or not any("A first message." in r for r in rows):
    sys.exit(f"{cols}x{lines}: the message is not shown")
if any("▄" in r or "▀" in r or r.startswith("F1-Help  F6") for r in rows):
    sys.exit(f"{cols}x{lines}: the screen under the reader shows")
PY
}
intoboard "/DUNRIK/TALK" "Greeting"
tm send-keys -t demo Enter
waitfor "A first message."
for to in "132 43" "80 25"; do
  set -- $to
  tm resize-window -t demo -x "$1" -y "$2"
  reader "$1" "$2"
done
tm send-keys -t demo Escape
gone "A first message."
waitfor "Greeting"
tm send-keys -t demo Escape
sleep 0.3
size 80 25
quitprogram
echo "the screen follows the terminal's size at start and while dialogs and lists are open: all checks passed"

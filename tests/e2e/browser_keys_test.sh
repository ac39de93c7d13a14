#!/usr/bin/env bash
# The browser's keys on a real terminal (tmux, UTF-8, 80x25, English):
# F10 opens the menu bar, Left and Right run round its ends, Esc closes
# it; "/" and letters jump to the board whose name begins with them,
# the private board too;
# Space marks a board (■ in its line) and moves down; Enter opens a
# board, Esc goes back and the cursor stands on the next board with new
# messages.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram browserkeys
row() { pane | sed -n "${1}p"; }
# The screen row showing TEXT (0 none).
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }
marked() { pane | grep -n "■" | cut -d: -f1 | tr '\n' ' '; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n in range(1, 31):
    msg("/DUNRIK/TALK", f"user{n}@example.org", f"Talk {n:02d}", f"202612{1 + n // 24:02d}{n % 24:02d}0000", f"t{n}@example.org")
msg("/DUNRIK/ZETA", "z@example.org", "Zeta", "20261205120000", "z1@example.org")
msg("/NET/FIDO", "fido@example.net", "Echo", "20261207120000", "f1@example.net")
msg("/NET/RFC", "news@example.com", "Question", "20261205120000", "q1@example.com")
msg("user@example.org", "maja@example.org", "Private", "20261205120000", "u1@example.org")
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# The menu bar: F10 opens it on its first entry, Down pulls that menu
# down; Left from there is the last menu (Help), Right from the last the
# first again; Esc closes the menu, a second Esc the bar.
tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo Down
waitfor "Extras"
tm send-keys -t demo Left
waitfor "About Dunrik"
gone "Extras"
tm send-keys -t demo Right
waitfor "Extras"
gone "About Dunrik"
tm send-keys -t demo Escape
gone "Extras"
tm send-keys -t demo Escape
sleep 0.3
waitfor "/DUNRIK/TALK"

# "/n" jumps to the first board whose name begins with "/N"; "/u" then
# reaches the private board (listed first), whose name comes after every
# public board's: each stands on the list's first line (screen row 4).
tm send-keys -t demo / n
for i in $(seq 50); do row 4 | grep -qF "/NET/FIDO" && break; sleep 0.1; done
row 4 | grep -qF "/NET/FIDO" || fail "/n: /NET/FIDO not on the first line"
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo / u
for i in $(seq 50); do row 4 | grep -qF "/user/example.org" && break; sleep 0.1; done
row 4 | grep -qF "/user/example.org" || fail "/u: the private board not on the first line"

# Esc ends the search; Space marks the line and moves down, twice.
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Space
for i in $(seq 50); do [ "$(marked)" = "4 " ] && break; sleep 0.1; done
[ "$(marked)" = "4 " ] || fail "Space: the first line is not marked ($(marked))"
tm send-keys -t demo Space
for i in $(seq 50); do [ "$(marked)" = "4 5 " ] && break; sleep 0.1; done
[ "$(marked)" = "4 5 " ] || fail "Space: the cursor did not move down ($(marked))"
# Ctrl-E clears the marks.
tm send-keys -t demo C-e
for i in $(seq 50); do [ -z "$(marked)" ] && break; sleep 0.1; done
[ -z "$(marked)" ] || fail "Ctrl-E: marks left"

# Enter opens TALK; Esc goes back, the cursor on the board after it.
tm send-keys -t demo Home
sleep 0.3
talk=$(rowof "/DUNRIK/TALK")
[ -n "$talk" ] && [ "$talk" -ge 4 ] || fail "TALK not in the list"
for i in $(seq $((talk - 4))); do tm send-keys -t demo Down; done
tm send-keys -t demo Enter
waitfor "Talk 01"
tm send-keys -t demo Escape
gone "Talk 01"
sleep 0.3
waitfor "/DUNRIK/ZETA"
zeta=$(rowof "/DUNRIK/ZETA")
[ "$zeta" -gt "$talk" ] || fail "ZETA is not below TALK"
# Space marks the line under the cursor: it is the next board.
tm send-keys -t demo Space
for i in $(seq 50); do [ -n "$(marked)" ] && break; sleep 0.1; done
[ "$(marked)" = "$zeta " ] || fail "Esc: the cursor is not on the next board (marked rows $(marked), ZETA $zeta)"

quitprogram
echo "browser keys: menu bar, quick search, marking, opening a board and moving on: all checks passed"

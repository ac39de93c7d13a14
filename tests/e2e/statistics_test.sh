#!/usr/bin/env bash
# The statistics on a real terminal (tmux, 80x25, English): Dunrik ›
# Statistics › Boards with "post to statistics board" switched off shows
# the board statistics in the lister; Systems with the default posts the
# report into the statistics board, which then appears in the board list.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram statistics
fail() { echo "$1"; pane; exit 1; }

python3 - "$work/FIX.ZER" <<'PY'
import sys
out = []
def msg(emp, abs_, bet, eda, mid, body="text\r\n"):
    h = [f"EMP: {emp}", f"ABS: {abs_}", f"BET: {bet}", f"EDA: {eda}W+0", f"MID: {mid}", f"LEN: {len(body)}"]
    out.append(("\r\n".join(h) + "\r\n\r\n" + body).encode())
msg("/STAT/ONE", "a@alpha.example", "One", "20261101120000", "o1@example.org", "x" * 3000)
msg("/STAT/ONE", "b@alpha.example", "Two", "20261102120000", "o2@example.org")
msg("/STAT/TWO", "c@beta.example", "Three", "20261209120000", "n1@example.org")
open(sys.argv[1], "wb").write(b"".join(out))
PY

firststart "$work/FIX.ZER" "/STAT/ONE"

# Board statistics, shown: the fifth field is "post to statistics board".
tm send-keys -t demo F10 d s b
waitfor "Board statistics"
tm send-keys -t demo Down Down Down Down n
tm send-keys -t demo C-j
waitfor "Board statistics of"
pane | grep -E "^ *1  STAT/ONE +3 +2 " >/dev/null || fail "the board row of /STAT/ONE"
pane | grep -E "^ *2  STAT/TWO +0 +1 " >/dev/null || fail "the board row of /STAT/TWO"
tm send-keys -t demo Escape
gone "Board statistics of"

# System statistics, posted into the statistics board.
tm send-keys -t demo F10 d s y
waitfor "System statistics"
tm send-keys -t demo C-j
for i in $(seq 100); do pane | grep -qF "»Statistics" && break; sleep 0.1; done
pane | grep -F "»Statistics" >/dev/null || fail "the statistics board is not in the board list"

quitprogram
echo "statistics: board statistics shown, system statistics posted: all checks passed"

#!/usr/bin/env bash
# The application screen on a real terminal: tmux runs the app-screen demo
# at 80x25, the layout stands at its rows and columns (menu bar and clock in
# row 1, separators in row 3 and above the last row) in the colours of a
# colour file, the menu bar opens its pull-downs, and after the window
# grows to 100x40 the screen is built anew at the new size.
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo appscreen

# Separators bright red on blue, the bar black on green with yellow hot keys.
printf 'Trennlinien=$1c\r\nMenue0=$20 $2e $17 $17 $28 $13\r\n' > "$work/DUNRIK.COL"


tm respawn-pane -k -t demo "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $demo $DUNRIK_BINARY_DIR/TAMRIX-D.RES $work; echo EXIT=\$?; sleep 600"
waitfor "appscreen demo"

# Checks the pane: size, rows of separators, bar and clock, and colours.
check() {
  local cols=$1 lines=$2
  tm capture-pane -p -e -t demo > "$work/pane.ansi"
  python3 - "$work/pane.ansi" "$cols" "$lines" <<'PY'
import re, sys

def parse(text):
    out, fg, bg = [[]], 39, 49
    for m in re.finditer(r"\x1b\[([0-9;]*)m|(\n)|(.)", text):
        if m.group(2) is not None:
            out.append([]); continue
        if m.group(3) is not None:
            out[-1].append((m.group(3), fg, bg)); continue
        codes = [int(c) for c in m.group(1).split(";") if c] or [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0: fg, bg = 39, 49
            elif 30 <= c <= 37 or 90 <= c <= 97 or c == 39: fg = c
            elif 40 <= c <= 47 or 100 <= c <= 107 or c == 49: bg = c
            elif c in (38, 48):
                v = codes[i + 2] if i + 2 < len(codes) else 0
                sgr = (30 if v < 8 else 82) + v if c == 38 else (40 if v < 8 else 92) + v
                if c == 38: fg = sgr
                else: bg = sgr
                i += 2
            i += 1
    return out

rows = parse(open(sys.argv[1], encoding="utf-8").read())
cols, lines = int(sys.argv[2]), int(sys.argv[3])
text = ["".join(c for c, _, _ in r) for r in rows]
fail = []
def expect(what, got, want):
    if got != want: fail.append(f"{what}: got {got!r}, want {want!r}")

expect("upper separator", text[2], "▀" * cols)
expect("lower separator", text[lines - 2], "▄" * cols)
expect("separator colours", {(f, b) for _, f, b in rows[2]}, {(91, 44)})
expect("lower separator colours", {(f, b) for _, f, b in rows[lines - 2]}, {(91, 44)})
expect("bar", text[0][:17], "  Dunrik  Wartung")
expect("bar colours", {(f, b) for _, f, b in rows[0][3:8]}, {(30, 42)})
expect("hot key colour", (rows[0][2][1], rows[0][2][2]), (93, 42))
clock = text[0][73 + cols - 80:80 + cols - 80]
if not re.fullmatch(r" \d\d[: ]\d\d ?", clock): fail.append(f"no clock at column {74 + cols - 80}: {clock!r}")
expect("clock colours", {(f, b) for _, f, b in rows[0][74 + cols - 80:79 + cols - 80]}, {(30, 42)})
for y in range(3, lines - 2):
    if y != 4 and text[y].strip():
        fail.append(f"row {y + 1} of the list area not empty: {text[y]!r}")
if fail:
    print("\n".join(fail)); sys.exit(1)
print(f"layout at {cols}x{lines}: ok")
PY
}

check 80 25

# The bar opens the first pull-down under its entry; Esc closes it.
tm send-keys -t demo F10 Down
waitfor "┌"
tm capture-pane -p -t demo | sed -n '2p' | grep -q "^.┌" || { echo "pull-down not under the first entry"; tm capture-pane -p -t demo; exit 1; }
tm capture-pane -p -t demo | sed -n '3p' | grep -q "^.│ Info" || { echo "first entry not shown"; tm capture-pane -p -t demo; exit 1; }
tm send-keys -t demo Escape
waitfor "menu result: 0"
# The menu letter opens the maintenance menu; Enter takes its first entry.
tm send-keys -t demo w
waitfor "Löschen"
tm send-keys -t demo Enter
waitfor "menu result: 113"

# The window grows: the screen is built at 100x40.
tm resize-window -t demo -x 100 -y 40
for i in $(seq 100); do
  if tm capture-pane -p -t demo | sed -n '39p' | grep -q "^▄\{100\}$"; then break; fi
  sleep 0.1
done
check 100 40

tm send-keys -t demo q
waitfor "EXIT=0"
echo "app screen demo: all checks passed"

#!/usr/bin/env bash
# The terminal back end in a real terminal: tmux at 80x25 runs the screen
# demo; the pane must show the code-page-437 glyphs and the colours, keys
# sent by tmux must decode to their DOS codes, and after every way out
# (normal end, fatal error, uncaught exception, signals) the terminal must
# be back in its own mode (icanon and echo on).
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo screen

tm set -g extended-keys on
env_="env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100"

# Runs the demo in a fresh pane; after it ends the pane reports the exit
# code and the terminal's mode flags on one line.
run() {
  tm respawn-pane -k -t demo "$env_ $demo $*; echo EXIT=\$?; echo MODES: \$(stty -a | tr ' ;' '\n\n' | grep -E '^-?(icanon|echo|isig|icrnl|opost)\$' | tr '\n' ' '); sleep 600"
  waitfor "q: end"
}

checkmodes() {
  waitfor "MODES:"
  local modes
  modes=$(tm capture-pane -p -t demo | grep "MODES:")
  for m in icanon echo isig icrnl opost; do
    if ! grep -qE " $m( |\$)" <<<"$modes"; then echo "terminal left without $m after $1: $modes"; exit 1; fi
  done
}

# --- glyphs, colours and keys -------------------------------------------------
run show
tm capture-pane -p -e -t demo > "$work/pane.ansi"
python3 - "$work/pane.ansi" <<'PY'
import re, sys

def parse(text):
    """Every line's characters with the (foreground, background) SGR codes in
    force; the state runs on from line to line, as capture-pane writes it."""
    out, fg, bg = [[]], 39, 49
    for m in re.finditer(r"\x1b\[([0-9;]*)m|(\n)|(.)", text):
        if m.group(2) is not None:
            out.append([])
            continue
        if m.group(3) is not None:
            out[-1].append((m.group(3), fg, bg))
            continue
        codes = [int(c) for c in m.group(1).split(";") if c] or [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0: fg, bg = 39, 49
            elif 30 <= c <= 37 or 90 <= c <= 97 or c == 39: fg = c
            elif 40 <= c <= 47 or 100 <= c <= 107 or c == 49: bg = c
            elif c in (38, 48):  # 256-colour forms
                v = codes[i + 2] if i + 2 < len(codes) else 0
                sgr = (30 if v < 8 else 82) + v if c == 38 else (40 if v < 8 else 92) + v
                if c == 38: fg = sgr
                else: bg = sgr
                i += 2
            i += 1
    return out

parsed = parse(open(sys.argv[1], encoding="utf-8").read())
def cells(row_index):
    return parsed[row_index]

def colours_of(row, text):
    cs = cells(row - 1)
    s = "".join(c for c, _, _ in cs)
    i = s.find(text)
    assert i >= 0, f"row {row} lacks {text!r}: {s!r}"
    got = {(fg, bg) for _, fg, bg in cs[i:i + len(text)]}
    return got

fail = []
def expect(what, got, want):
    if got != want: fail.append(f"{what}: got {got}, want {want}")

expect("yellow on blue", colours_of(1, "Screen demo"), {(93, 44)})
expect("white on bright black", colours_of(4, "white on bright black"), {(97, 100)})
expect("yellow on red", colours_of(6, "yellow on red"), {(93, 41)})
expect("bright white on blue frame", colours_of(3, "╔════"), {(97, 44)})
expect("light grey on black glyphs", colours_of(11, "!\"#$%"), {(37, 40)})

rows = [
    "   ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    "   !\"#$%&'()*+,-./0123456789:;<=>?",
    "  @ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
    "  `abcdefghijklmnopqrstuvwxyz{|}~⌂",
    "  ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "  áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "  └┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "  αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",
]
plain = ["".join(c for c, _, _ in l) for l in parsed]
for i, want in enumerate(rows):
    got = plain[9 + i].rstrip(" ")
    if got.rstrip("\u00a0") != want.rstrip(" ").rstrip("\u00a0"):
        fail.append(f"glyph row {i}: got {got!r}, want {want!r}")
expect("frame", plain[2].strip(), "╔" + "═" * 20 + "╗")
expect("arrows and blocks", plain[5][1:23], "║ ↑↓→← ►◄▲▼ ░▒▓█▄▀   ║")
if "\x1b" in "".join(plain) or "\x07" in "".join(plain):
    fail.append("a control byte reached the pane")
if fail:
    print("\n".join(fail)); sys.exit(1)
PY

# Only what changed is sent: one key shown costs a few cells, not a screen.
tm pipe-pane -o -t demo "cat > $work/out.bin"
sleep 0.2
tm send-keys -t demo x
waitfor "#120"
sleep 0.2
tm pipe-pane -t demo
size=$(wc -c < "$work/out.bin")
[ "$size" -gt 0 ] && [ "$size" -lt 300 ] || { echo "one key shown cost $size bytes of output"; exit 1; }

# A resized terminal keeps the page and shows it again; the page stays 80x25.
tm resize-window -t demo -x 100 -y 30
sleep 0.3
tm resize-window -t demo -x 80 -y 25
sleep 0.3
tm capture-pane -p -t demo | sed -n '10p' | grep -qF "☺☻♥♦♣♠" || { echo "page lost after a resize"; exit 1; }
run show

# Keys as tmux sends them, each shown decoded: #codes, then S, C, A for the
# shift word's Shift, Ctrl and Alt.
tm send-keys -t demo Up Down C-Left C-Right C-PPage C-NPage Home End IC DC S-IC
tm send-keys -t demo F1 F10 S-F1 C-F2 M-F3 S-F10 F12 M-a M-z M-1 M-0 BTab BSpace C-a
sleep 0.3
tm send-keys -t demo Escape
sleep 0.4
tm send-keys -t demo C-Tab C-Enter C-BSpace Tab Enter M-Up
tm send-keys -t demo -l 'ä'
waitfor "#132"
sleep 0.5
want="#0#72 #0#80 #0#115C #0#116C #0#132C #0#118C #0#71 #0#79 #0#82 #0#83 #0#82S \
#0#59 #0#68 #0#84S #0#95C #0#106A #0#93S #0#134 #0#30A #0#44A #0#120A #0#129A #0#15S #8 #1C \
#27 #0#148C #10C #127C #9 #13 #0#152A #132"
got=$(tm capture-pane -p -t demo | sed -n '19,23p' | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
if [ "$got" != "$want" ]; then
  echo "keys decoded wrongly"; echo " got: $got"; echo "want: $want"; exit 1
fi
tm send-keys -t demo q
waitfor "EXIT=0"
tm capture-pane -p -t demo | grep -qF "screen_demo: normal end"
checkmodes "a normal end"

# --- the ways out -------------------------------------------------------------
run fatal
tm send-keys -t demo q
waitfor "EXIT=1"
tm capture-pane -p -t demo | grep -qF "screen_demo: fatal end"
checkmodes "a fatal error"

run throw
tm send-keys -t demo q
waitfor "EXIT=134"
checkmodes "an uncaught exception"

for sig in TERM INT HUP; do
  rm -f "$work/pid"
  run wait "$work/pid"
  tm send-keys -t demo q
  waitfor "waiting"
  kill -"$sig" "$(cat "$work/pid")"
  waitfor "EXIT="
  code=$(tm capture-pane -p -t demo | sed -n 's/.*EXIT=\([0-9]*\).*/\1/p')
  want=$((128 + $(kill -l "$sig")))
  [ "$code" = "$want" ] || { echo "SIG$sig: exit $code, want $want"; exit 1; }
  checkmodes "SIG$sig"
done
echo "screen demo: all checks passed"

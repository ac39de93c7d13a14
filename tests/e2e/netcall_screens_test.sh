#!/usr/bin/env bash
# The windows of a netcall, in English and German at 80x25 and 132x43: a
# Fido server called over TCP (binkp) on loopback, at a peer that takes
# the connection and then says nothing, so that the call's windows stay
# while the program waits for it. Each screen the call shows passes the
# screen sweep's checks (screensweep.py): every frame whole with nothing on
# it, no text cut at the screen's edge, no "??", no missing text, no word
# of the other language; Esc ends the call and the board list is back.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
here=$(cd "$(dirname "$0")" && pwd)
src=${DUNRIK_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
tmuxprogram netcallscreens

# The silent peer: takes every connection and holds it without a word.
python3 - "$work/peer.port" <<'PY' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(5)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
s.settimeout(300)
held = []
try:
    while True:
        c, _ = s.accept()
        held.append(c)
except OSError:
    pass
PY
peerpid=$!
trap 'kill "$peerpid" 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
for i in $(seq 100); do [ -s "$work/peer.port" ] && break; sleep 0.1; done
port=$(cat "$work/peer.port")

# checkscreen LANG WHERE: the pane passes the sweep's checks.
checkscreen() {
  pane > "$work/screen.txt"
  python3 - "$here" "$src" "$1" "$2" "$work/screen.txt" <<'PY' || fail "$2: the screen has faults"
import re, sys
sys.path.insert(0, sys.argv[1])
from screensweep import findboxes, framefaults, inside_any, wordsets, FRAME
src, lang, where, path = sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
rows = open(path, encoding="utf-8").read().rstrip("\n").split("\n")
cols = max(len(r) for r in rows)
rows = [r.ljust(cols) for r in rows]
faults = []
boxes = findboxes(rows)
for b in boxes:
    faults += framefaults(rows, b)
# The program's own frame (menu bar, separators, key bar) runs to the edge.
for r, line in enumerate(rows):
    if r in (0, 2, len(rows) - 2, len(rows) - 1):
        continue
    if line[-1] not in FRAME and line[-1] != " " and not inside_any(boxes, r, cols - 1):
        faults.append(f"text at the screen edge in row {r + 1}: {line.rstrip()[-20:]!r}")
text = "\n".join(rows)
if "??" in text:
    faults.append("doubled question mark")
if "fehlt:" in text:
    faults.append("a missing text (fehlt:)")
other, _ = wordsets(src, lang)
alien = sorted(w for w in set(re.findall(r"[A-Za-zÄÖÜäöüß]{4,}", text)) if w in other)
if alien:
    faults.append("words of the other language: " + " ".join(alien[:6]))
if lang == "e" and re.search(r"[ÄÖÜäöüß]", text):
    faults.append("German on an English screen")
for f in faults:
    print(f"{where}: {f}")
sys.exit(1 if faults else 0)
PY
}

for run in "e 80 25" "d 80 25" "e 132 43" "d 132 43"; do
  set -- $run
  lang=$1
  home="$work/home-$lang-$2"
  tm resize-window -t demo -x "$2" -y "$3"
  firstservertypestart Fido 2:5020/999 "Max Muster" "$lang"
  bfg=$(ls "$home" | grep -i '\.bfg$' | head -1)
  [ -n "$bfg" ] || fail "no server file"
  base="${bfg%.*}"
  sed -i -e 's/^Pointname=.*/Pointname=1/' -e 's/^Passwort=.*/Passwort=secret/' \
    -e 's/^Netcall-Mode=.*/Netcall-Mode=2/' -e 's/^IP-Host=.*/IP-Host=127.0.0.1/' -e "s/^IP-Port=.*/IP-Port=$port/" \
    -e 's/^ConnWait=.*/ConnWait=60/' "$home/$bfg"
  for key in Netcall-Mode IP-Host IP-Port; do
    grep -q "^$key=" "$home/$bfg" || echo "$key=$(case $key in Netcall-Mode) echo 2;; IP-Host) echo 127.0.0.1;; IP-Port) echo "$port";; esac)" >> "$home/$bfg"
  done
  printf 'EMP: Tester@2:5020/999\r\nABS: Max Muster@2:5020/999.1 (Max Muster)\r\nBET: Netmail\r\nEDA: 20261210120000W+0\r\nMID: 2:5020/999.1 e2e00001\r\nLEN: 7\r\n\r\nHello\r\n' > "$home/$base.PP"

  # Netcall, Single: the call's window while the peer is silent.
  netcallsingle "$lang"
  waitfor "┌─ Fido"
  sleep 1
  checkscreen "$lang" "[$lang $2x$3] netcall window"
  # Esc breaks the call off; its window closes.
  tm send-keys -t demo Escape
  for i in $(seq 600); do pane | grep -qF "┌─ Fido" || break; sleep 0.1; done
  pane | grep -qF "┌─ Fido" && fail "[$lang $2x$3] Esc did not end the call"
  quitprogram
done
echo "the windows of a netcall in both languages at both sizes: all checks passed"

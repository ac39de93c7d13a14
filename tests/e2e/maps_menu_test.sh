#!/usr/bin/env bash
# The board manager's command menu on a real terminal (tmux, 80x25,
# English): a ZConnect server ZBOX, whose manager is MAPS. Netcall, Maps,
# Commands: the menu of the MAPS commands opens; "LIST ALL", Enter, and yes
# to the verbose answer; the outgoing buffer then holds one private mail to
# MAPS@ZBOX with the subject "LIST VERBOSE ALL *".
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram mapsmenu
# waitlong TEXT: as waitfor, with room for a loaded machine (60 s).
waitlong() {
  local i
  for i in $(seq 600); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}
gonelong() {
  local i
  for i in $(seq 600); do
    pane | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "still shown: $1"
}

firstservertypestart ZConnect ZBOX "Max Muster"

runprogram "$home" "$DUNRIK_BIN"
waitlong "test version"
tm send-keys -t demo Enter
gonelong "test version"

# Netcall, Maps, Commands; with one server the menu opens at once.
tm send-keys -t demo F10 t
waitlong "Single"
tm send-keys -t demo m
waitlong "Commands"
tm send-keys -t demo c
waitlong "LIST ALL"
pane | grep -qF "HILFE THEMEN" || fail "no MAPS menu"
# Keys queue in order: nine lines down is "LIST ALL".
tm send-keys -t demo Down Down Down Down Down Down Down Down Down Enter
waitlong "Ask for a verbose answer"
tm send-keys -t demo Enter
gonelong "Ask for a verbose answer"

pp=""
for i in $(seq 600); do pp=$(outbuffer); [ -n "$pp" ] && break; sleep 0.1; done
[ -n "$pp" ] || fail "no outgoing buffer"
python3 - "$pp" <<'PY' || fail "the buffer"
import sys
data = open(sys.argv[1], 'rb').read()
msgs, pos = [], 0
while pos < len(data):
    head = {}
    while True:
        e = data.index(b'\r\n', pos)
        line, pos = data[pos:e], e + 2
        if not line:
            break
        k, _, v = line.partition(b':')
        head.setdefault(k.decode().upper(), []).append(v.strip().decode('cp437'))
    n = int(head['LEN'][0])
    pos += n
    msgs.append(head)
assert len(msgs) == 1, len(msgs)
emp = msgs[0]['EMP'][0]
assert emp.upper().startswith('MAPS@ZBOX'), emp
assert msgs[0]['BET'][0] == 'LIST VERBOSE ALL *', msgs[0]['BET']
PY
quitprogram
echo "maps menu: LIST ALL with a verbose answer queued to MAPS@ZBOX: all checks passed"

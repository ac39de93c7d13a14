#!/usr/bin/env bash
# The requests of a node edited from the crash pick list (tmux, 80x25), in
# English and German: the default Fido server 2:5020/999 has binkp over
# TCP to a loopback listener that notes every connection, and REQUEST.DAT
# holds a request of that node. Fido, Request, Crash lists it; E opens
# the file-request dialog past its node field (the requested file shows);
# "call the node now" ticked and Enter store the request and call the
# node at once: the listener is reached.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram crashrequestcall

# The listener: one line per connection in $work/conns.
connlistener 300

for lang in e d; do
  home="$work/home-$lang"
  mkdir -p "$home/FIDO"
  firstservertypestart Fido 2:5020/999 "Max Muster" "$lang"
  binkpto "$(find "$home" -maxdepth 1 -iname '*.bfg' | head -1)"
  fidonodelist "$home"
  printf '2:5020/999\r\nFILES.ZIP\r\n\r\n' > "$home/REQUEST.DAT"
  rm -f "$work/conns"

  nodeliststart "$home" "$DUNRIK_BIN" "$lang"
  if [ "$lang" = d ]; then
    crashtitle="Crash-Anruf"; files="Dateien"; reports="/»Netzanrufe"
  else
    crashtitle="Crash call"; files="Files"; reports="/»Netcalls"
  fi
  tm send-keys -t demo F10 f
  sleep 0.3
  tm send-keys -t demo r
  sleep 0.3
  tm send-keys -t demo c
  waitfor "  R  2:5020/999"
  tm send-keys -t demo e
  # The dialog took its node field: the files field with the request.
  waitfor "$files"
  waitfor "FILES.ZIP"
  pane | grep -qF "$crashtitle" && fail "$lang: the pick list is still shown"
  # Down to "call the node now", ticked, and Enter.
  tm send-keys -t demo Down
  sleep 0.3
  tm send-keys -t demo Space
  sleep 0.3
  tm send-keys -t demo Enter
  for i in $(seq 300); do [ -s "$work/conns" ] && break; sleep 0.1; done
  [ -s "$work/conns" ] || fail "$lang: the node was not called"
  grep -q "FILES.ZIP" "$home/REQUEST.DAT" || fail "$lang: the request is gone"
  # The call ends in the board list with its report.
  waitfor "$reports"
  sleep 0.5
  quitprogram
done
echo "crash pick list: E edits the node's requests, the call asked for starts, in English and German: all checks passed"

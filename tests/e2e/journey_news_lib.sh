# Shared by the news and IMAP journeys (sourced after tmux_program.sh, not
# a test). fail TEXT: ends the run with TEXT and the pane. waitlong TEXT
# [SECONDS]: like waitfor, bounded by the clock for a loaded machine
# (default 60 s); waitfor and gone here wait as long. waituntil SECONDS
# CMD...: polls CMD until it succeeds (false after SECONDS; CMD's arguments
# are expanded once, so a changing value needs a function). startpeer NAME
# CMD...: starts a server whose first output line is its port, in the
# background; $peerport is that port; every peer is ended at exit. setkey
# FILE KEY VALUE: a line KEY=VALUE in a parameter file. servertype NAME
# NETTYPE: the server NAME of $home becomes one of NETTYPE (the program
# must not run). $py: Debian's python (the peers' modules are Debian
# packages).
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
# The waits of tmux_program.sh, bounded for a loaded machine.
waitfor() { waitlong "$1" 60; }
gone() {
  local end=$((SECONDS + 30))
  while [ $SECONDS -le $end ]; do
    pane | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "still shown: $1"
}
waitlong() {
  local end=$((SECONDS + ${2:-60}))
  while [ $SECONDS -le $end ]; do
    if pane | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}
waituntil() {
  local end=$((SECONDS + $1))
  shift
  while [ $SECONDS -le $end ]; do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
peerpids=()
journeycleanup() {
  local p
  for p in "${peerpids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${peerpids[@]}"; do wait "$p" 2>/dev/null || true; done
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
startpeer() {
  local name=$1
  shift
  "$@" > "$work/$name.port" 2> "$work/$name.err" &
  peerpids+=($!)
  trap journeycleanup EXIT
  waituntil 60 test -s "$work/$name.port" || { cat "$work/$name.err"; fail "$name did not start"; }
  peerport=$(head -1 "$work/$name.port")
  case $peerport in '' | *[!0-9]*) cat "$work/$name.err"; fail "$name: no port";; esac
}
setkey() {
  if grep -q "^$2=" "$1"; then sed -i "s|^$2=.*|$2=$3\r|" "$1"
  else printf '%s=%s\r\n' "$2" "$3" >> "$1"; fi
}
servertype() {
  "$DUNRIK_BINARY_DIR/tests/journey_server_demo" "$home" "$1" "$2" || fail "server $1 not changed"
}
# picnicfollowup: in a board whose first three articles are the thread
# "Picnic", a follow-up to the third, sent to the outgoing buffer ($buf).
picnicfollowup() {
  tm send-keys -t demo Home
  sleep 0.3
  tm send-keys -t demo Down Down
  sleep 0.3
  writetodialog "Re: Picnic" "" "Count me in, I bring the bread."
  tm send-keys -t demo S
  gone "${w_senddialog:-Recipient}"
  buf=$(outbuffer)
  [ -n "$buf" ] || fail "no outgoing buffer"
}
# rowof TEXT: the number of the pane's first line holding TEXT (empty when
# none).
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }
# netcallnow: Netcall, Single (the only server is called at once), and
# waits until the call is recorded (it has ended and the program takes
# keys again).
netcallnow() {
  local before
  before=$(timingstamp)
  tm send-keys -t demo F10 t
  waitfor "${w_single:-Single}"
  tm send-keys -t demo "${w_singlekey:-s}"
  recorded() { [ "$(timingstamp)" != "$before" ]; }
  waituntil 90 recorded || fail "the netcall was not recorded"
  grep -qi "NETCALL BOX=" "$home/TIMING.DAT" || fail "the netcall was not recorded: $(cat "$home/TIMING.DAT")"
  sleep 0.5
}
timingstamp() { stat -c %y "$home/TIMING.DAT" 2>/dev/null || echo none; }
# unsentlist: Message, Unsent, List (from a message list): the unsent
# messages, or a note that there are none.
unsentlist() {
  tm send-keys -t demo F10
  sleep 0.3
  tm send-keys -t demo -l m
  waitfor "Unsent"
  tm send-keys -t demo -l u
  waitfor "Withdraw"
  tm send-keys -t demo -l l
}

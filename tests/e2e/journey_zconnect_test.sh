#!/usr/bin/env bash
# A ZConnect point from its first start, on a real terminal (tmux, 80x25),
# against a scripted box on a pty (tests/netcall/zc_box.py: modem, login,
# identification, then lrzsz): the first server is a ZConnect one ("Box",
# user "me"), its settings get a packer (tar), a login script and the pty
# as port 1. The first netcall brings the sysop's mail into the private
# board; the point answers it in the browser; the second netcall uploads
# the answer (to the sysop, "Re:", with its reference and text) and leaves
# nothing unsent.
set -euo pipefail

command -v sz >/dev/null && command -v rz >/dev/null || { echo "lrzsz not installed: skipped"; exit 0; }
src="${DUNRIK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram journeyzc
firstservertypestart ZConnect Box me

# Edit, Servers, Edit: the point's name, password, the box's phone and
# id, tar as packer (the offered packers are not on this system), and the
# domain ".de".
servereditor
tm send-keys -t demo p
waitfor "Point name"
formfield pt; formfield secret; formfield 0123; formfield ABCD; formfield 'tar cf $UPFILE $PUFFER'; formfield 'tar xf $DOWNFILE'; formfield TAR
tm send-keys -t demo C-j
gone "Point name"
tm send-keys -t demo e
waitfor "Names"
tm send-keys -t demo n
waitfor "Board mgr."
tm send-keys -t demo Down Down Down Down Down
formfield .de
tm send-keys -t demo C-j
gone "Board mgr."
tm send-keys -t demo o
gone "Net type"
quitprogram

cat > "$home/BOX.SCR" <<'SCR'
# log in to the test box
WAITFOR "username:"
SEND $USER CR
WAITFOR "password:"
SEND $PASSWORD CR
WAITFOR "serial:"
END
SCR
sed -i -e 's/^Port=.*/Port=1/' \
  -e 's/^RedialMax=.*/RedialMax=1/' -e 's/^RedialWait=.*/RedialWait=1/' -e 's/^ConnWait=.*/ConnWait=10/' \
  -e "s|^NetcallScript=.*|NetcallScript=$home/BOX.SCR|" "$home/BOX.BFG"
sed -i -e "s|^COM1-Device=.*|COM1-Device=$work/modem|" -e 's/^COM1-Dial=.*/COM1-Dial=ATD/' \
  -e 's/^COM1-CommInit=.*/COM1-CommInit=Serial Port:1 Speed:57600 IgnoreCD/' "$home/DUNRIK.CFG"

# The box's packets: a mail for the point in the first call, nothing in
# the second. Each call is a run of the box on a new pty.
mkdir -p "$work/box1" "$work/box2" "$work/pk"
printf 'EMP: ME@BOX.DE\r\nABS: sysop@box.de (Sysop)\r\nBET: Welcome aboard\r\nEDA: 20261210120000W+0\r\nMID: w1@box.de\r\nLEN: 6\r\n\r\nHello\n' > "$work/pk/PUFFER"
(cd "$work/pk" && tar cf "$work/IN1.TAR" PUFFER && : > PUFFER && tar cf "$work/IN2.TAR" PUFFER)
setsid bash -c 'for n in 1 2; do
    (cd "$1/box$n" && python3 "$2/tests/e2e/pty_link.py" "$1/modem" python3 "$2/tests/netcall/zc_box.py" \
      --record "$1/box$n.rec" --packet "$1/IN$n.TAR" --max-real 60) || true
  done' box "$work" "$src" < /dev/null &
boxpid=$!
trap 'kill -- -$boxpid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
boxcall() {  # boxcall N: waits until the box's run N has sent its packet
  local i
  for i in $(seq 600); do grep -q "^sz=" "$work/box$1.rec" 2>/dev/null && break; sleep 0.1; done
  for want in passwordok=True checksumok=True rz=0 sz=0; do
    grep -qx "$want" "$work/box$1.rec" || { cat "$work/box$1.rec" 2>/dev/null; fail "box call $1: no $want"; }
  done
  for i in $(seq 100); do pane | grep -qF "ZConnect mailer" || break; sleep 0.1; done
}
for i in $(seq 100); do [ -e "$work/modem" ] && break; sleep 0.1; done

# The first netcall: the sysop's mail arrives in the private board.
netcallsingle
boxcall 1
waitfor "Netcalls"
tm send-keys -t demo Escape
sleep 0.5
priv=$(pane | grep -oiE "/me[^ ]*" | head -1 || true)
[ -n "$priv" ] || fail "no private board"
intoboard "$priv" "Welcome aboard"
# "b": the answer goes to the sysop (the point's own address is known).
writetodialog "Re: Welcome aboard" "" "Thanks for the welcome."
tm send-keys -t demo S
gone "Recipient"
tm send-keys -t demo Escape
sleep 0.3
for i in $(seq 50); do [ -e "$home/BOX.PP" ] && break; sleep 0.1; done

# The second netcall: the answer goes up.
for i in $(seq 300); do [ -e "$work/modem" ] && [ -e "$work/box1.rec" ] && break; sleep 0.1; done
tm send-keys -t demo F10
tm send-keys -t demo t
waitfor "Single"
tm send-keys -t demo s
boxcall 2
ls "$work/box2" | grep -qi '^caller\.tar$' || { ls "$work/box2"; fail "the upload did not arrive"; }
mkdir "$work/up"
(cd "$work/up" && tar xf "$work/box2/"[Cc][Aa][Ll][Ll][Ee][Rr].[Tt][Aa][Rr])
up=$(find "$work/up" -type f | head -1)
[ -n "$up" ] || fail "the upload is empty"
grep -qa "^EMP: sysop@box.de" "$up" || { cat "$up"; fail "the answer is not addressed to the sysop"; }
grep -qa "^BET: Re: Welcome aboard" "$up" || { cat "$up"; fail "the answer's subject"; }
grep -a "^EMP: " "$up" | grep -qv sysop && { cat "$up"; fail "the answer goes to the point itself too"; }
grep -qai "^ABS: ME@BOX.DE" "$up" || { cat "$up"; fail "the answer's sender"; }
grep -qai "^MID: .*@pt.box.de" "$up" || { cat "$up"; fail "the answer's message id"; }
grep -qa "^BEZ: w1@box.de" "$up" || { cat "$up"; fail "the answer lacks its reference"; }
grep -qa "Thanks for the welcome." "$up" || fail "the answer lacks its text"
[ -z "${KEEP:-}" ] || cp "$up" "$KEEP/up"
(cd "$work" && "$DUNRIK_BIN" Kelm -h "$up" > kelm.log 2>&1) || { cat "$work/kelm.log"; fail "Kelm rejects the upload"; }
for i in $(seq 100); do ls "$home" | grep -qi '^box\.pp$' || break; sleep 0.1; done
ls "$home" | grep -qi '^box\.pp$' && fail "the outgoing buffer was left"
if grep -rq secret "$home/LOG" "$work/debug.txt"; then fail "the password reached a log"; fi
quitprogram
echo "ZConnect journey: first start, mail both ways with the scripted box: all checks passed"

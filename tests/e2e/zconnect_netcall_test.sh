#!/usr/bin/env bash
# A netcall to a ZConnect server from the menu, on a real terminal (tmux,
# 80x25), against a scripted box on a pty (tests/netcall/zc_box.py: modem,
# login, identification, then lrzsz): the first server is a ZConnect one,
# its settings get a packer (tar), a login script and the pty as port 1;
# Netcall, Single calls it. The progress window shows, the box takes the
# upload and the password, the incoming packet is imported (its board is
# listed), the outgoing buffer is gone and no log holds the password.
set -euo pipefail

command -v sz >/dev/null && command -v rz >/dev/null || { echo "lrzsz not installed: skipped"; exit 0; }
src="${DUNRIK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram zcnetcall
# The first start: a ZConnect server "Box" for the user "me".
firstservertypestart ZConnect Box me

# The server's settings and the port: the pty of the box, no carrier line.
zcboxscript
sed -i -e 's/^Pointname=.*/Pointname=pt/' -e 's/^Passwort=.*/Passwort=secret/' -e 's/^Telefon=.*/Telefon=0123/' \
  -e 's/^ZerbID=.*/ZerbID=ABCD/' -e 's/^UpArc=.*/UpArc=tar cf $UPFILE $PUFFER/' \
  -e 's/^DownArc=.*/DownArc=tar xf $DOWNFILE/' -e 's/^UpArcExt=.*/UpArcExt=TAR/' -e 's/^Port=.*/Port=1/' \
  -e 's/^RedialMax=.*/RedialMax=1/' -e 's/^RedialWait=.*/RedialWait=1/' -e 's/^ConnWait=.*/ConnWait=10/' \
  -e "s|^NetcallScript=.*|NetcallScript=$home/BOX.SCR|" "$home/BOX.BFG"
sed -i -e "s|^COM1-Device=.*|COM1-Device=$work/modem|" -e 's/^COM1-Dial=.*/COM1-Dial=ATD/' \
  -e 's/^COM1-CommInit=.*/COM1-CommInit=Serial Port:1 Speed:57600 IgnoreCD/' "$home/DUNRIK.CFG"

# The box and its packet: one message for the board /T/IN.
mkdir -p "$work/box"
printf 'EMP: /T/IN\r\nABS: sysop@box.de (Sysop)\r\nBET: Welcome aboard\r\nEDA: 20261210120000W+0\r\nMID: w1@box.de\r\nLEN: 6\r\n\r\nHello\n' > "$work/box/PUFFER"
(cd "$work/box" && tar cf "$work/INCOMING.TAR" PUFFER && rm PUFFER)
(cd "$work/box" && exec python3 "$src/tests/e2e/pty_link.py" "$work/modem" python3 "$src/tests/netcall/zc_box.py" \
  --record "$work/box.rec" --packet "$work/INCOMING.TAR" --max-real 60) &
boxpid=$!
trap 'kill $boxpid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
for i in $(seq 100); do [ -e "$work/modem" ] && break; sleep 0.1; done

# Netcall, Single: the only server is called at once.
netcallsingle
waitfor "ZConnect mailer"
for i in $(seq 400); do grep -q "^sz=" "$work/box.rec" 2>/dev/null && break; sleep 0.1; done
for i in $(seq 100); do pane | grep -qF "ZConnect mailer" || break; sleep 0.1; done
pane | grep -qF "ZConnect mailer" && { echo "the progress window stayed"; pane; exit 1; }
for want in dialled=0123 user=ME passwordok=True serial=414243440a checksumok=True rz=0 sz=0; do
  grep -qx "$want" "$work/box.rec" || { echo "box: no $want"; cat "$work/box.rec"; exit 1; }
done
ls "$work/box" | grep -qi '^caller\.tar$' || { echo "the upload did not arrive"; ls "$work/box"; exit 1; }
waitfor "/T/IN"
ls "$home" | grep -qi '^box\.pp$' && { echo "the outgoing buffer was left"; exit 1; }
grep -q "NETCALL BOX=" "$home/TIMING.DAT" || { echo "the call was not recorded"; exit 1; }
grep -q '!WAITFOR serial: ended!' "$home/LOG/SCERRORS.LOG" || { echo "no run log"; exit 1; }
if grep -rq secret "$home/LOG" "$work/debug.txt"; then echo "the password reached a log"; exit 1; fi
quitprogram
echo "ZConnect netcall from the menu against a scripted box: all checks passed"

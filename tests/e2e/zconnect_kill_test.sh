#!/usr/bin/env bash
# A ZConnect call killed (SIGKILL) after the box's sz ended OK (tmux,
# 80x25, English), against the scripted box on a pty
# (tests/netcall/zc_box.py, lrzsz): the box sends a packet of 1.9 MB with
# 40 mails. The program is killed at chosen moments: while the packet is
# being unpacked (it lies whole in the spool), and, with a second box and
# 40 other mails, while the input filter works on what was unpacked. After
# each restart every mail is in the base exactly once and the spool holds
# no file (nor an unpacking directory); a second restart takes nothing
# twice.
set -euo pipefail

command -v sz >/dev/null && command -v rz >/dev/null || { echo "lrzsz not installed: skipped"; exit 0; }
src="${DUNRIK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram zckill
firstservertypestart ZConnect Box me

zcboxscript
killgate
setkey "$home/BOX.BFG" Pointname pt
setkey "$home/BOX.BFG" Passwort secret
setkey "$home/BOX.BFG" Telefon 0123
setkey "$home/BOX.BFG" ZerbID ABCD
setkey "$home/BOX.BFG" UpArc 'tar cf $UPFILE $PUFFER'
setkey "$home/BOX.BFG" DownArc "sh $work/gate.sh unpack && tar xf \$DOWNFILE"
setkey "$home/BOX.BFG" UpArcExt TAR
setkey "$home/BOX.BFG" Port 1
setkey "$home/BOX.BFG" RedialMax 1
setkey "$home/BOX.BFG" RedialWait 1
setkey "$home/BOX.BFG" ConnWait 10
setkey "$home/BOX.BFG" NetcallScript "$home/BOX.SCR"
setkey "$home/BOX.BFG" Eingangsfilter "sh $work/gate.sh filter"
sed -i -e "s|^COM1-Device=.*|COM1-Device=$work/modem|" -e 's/^COM1-Dial=.*/COM1-Dial=ATD/' \
  -e 's/^COM1-CommInit=.*/COM1-CommInit=Serial Port:1 Speed:57600 IgnoreCD/' "$home/DUNRIK.CFG"

# box FROM TO LINES: a box on the pty whose packet holds the mails "Mail
# FROM" to "Mail TO" for the board /T/IN, each of LINES lines of 57 bytes.
boxpid=""
box() {
  # The box of an earlier round is gone first, and so is its line.
  if [ -n "$boxpid" ]; then
    for i in $(seq 100); do kill -0 "$boxpid" 2>/dev/null || break; sleep 0.1; done
    kill "$boxpid" 2>/dev/null || true
  fi
  rm -rf "$work/box" "$work/box.rec" "$work/INCOMING.TAR" "$work/modem"
  mkdir -p "$work/box"
  zbuffer "$work/box/PUFFER" "$1" "$2" "$3" <<'PY'
import sys
from zbuffer import msg, write
first, last, lines = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
for n in range(first, last + 1):
    body = "".join("Line %05d of mail %02d, to make the packet a large one.\r\n" % (i, n) for i in range(lines))
    msg("/T/IN", "sysop@box.de (Sysop)", "Mail %02d" % n, "20261210120000", "m%02d@box.de" % n, body)
write()
PY
  (cd "$work/box" && tar cf "$work/INCOMING.TAR" PUFFER && rm PUFFER)
  (cd "$work/box" && exec python3 "$src/tests/e2e/pty_link.py" "$work/modem" python3 "$src/tests/netcall/zc_box.py" \
    --record "$work/box.rec" --packet "$work/INCOMING.TAR" --max-real 60) &
  boxpid=$!
  for i in $(seq 100); do [ -e "$work/modem" ] && break; sleep 0.1; done
}
trap 'kill $boxpid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

clean() {
  local left
  left=$(find "$home/SPOOL" -mindepth 1 -maxdepth 1 \( -type f -o -name 'UNP*' \))
  [ -z "$left" ] || fail "left in the spool: $left"
  find "$home" -maxdepth 1 -iname 'ncin*' | grep -q . && fail "a working file was left"
  return 0
}

# While the packet is being unpacked: it lies whole in the spool.
box 1 40 830
[ "$(stat -c %s "$work/INCOMING.TAR")" -gt 1800000 ] || fail "the packet is too small"
killat unpack
grep -qx "sz=0" "$work/box.rec" || { cat "$work/box.rec"; fail "the box's sz did not end OK"; }
cmp -s "$work/INCOMING.TAR" "$home/SPOOL/INCOMING.TAR" || fail "the packet is not in the spool as sent"
restartprogram "/T/IN"
onceinstore Mail 40
clean

# While the input filter works on what was unpacked.
quitprogram
box 41 80 5
killat filter
grep -qx "sz=0" "$work/box.rec" || { cat "$work/box.rec"; fail "the box's sz did not end OK"; }
restartprogram "/T/IN"
onceinstore Mail 80
clean
quitprogram
restartprogram "/T/IN"
onceinstore Mail 80
clean
quitprogram
echo "a ZConnect call killed after the box sent its packet: every mail imported once"

#!/usr/bin/env bash
# Signature verdicts on a real terminal (tmux, 80x25, English) with GnuPG
# in a throw-away key ring. Three board messages come in through the
# buffer import of the first start: one claims "X-DW-PGP: SigOk" in its
# header without any signature, one is clear-signed as a whole, and one is
# clear-signed with a line added behind the signed block. The reader shows
# no verdict for the claim; after the check of the message menu it shows
# "signature OK" for the whole one and "only partly signed" for the other.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
gpgring "Maja Test <maja@example.org>"
tmuxprogram pgpverdict
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"; cleanup_ring' EXIT

printf 'Meeting at noon.\r\n' > "$work/plain"
gpg --batch --quiet --clearsign -o "$work/cs.asc" "$work/plain"
zbuffer "$work/FIX.ZER" "$work/cs.asc" <<'PY'
from zbuffer import msg, write
import sys
signed = open(sys.argv[2], "rb").read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
msgs = [("/DUNRIK/FORGED", "Forged", ["SIGNED: PGPCLEAR", "X-DW-PGP: SigOk"], b"Pay to account 666.\r\n"),
        ("/DUNRIK/PARTLY", "Partly", ["SIGNED: PGPCLEAR"], signed + b"PS: pay to account 4711.\r\n"),
        ("/DUNRIK/WHOLE", "Whole", ["SIGNED: PGPCLEAR"], signed)]
for i, (board, subject, extra, body) in enumerate(msgs):
    msg(board, "maja@example.org (Maja Test)", subject, f"2026120512{i}000", f"v{i}@example.org", body, extra)
write()
PY

home="$work/home"
mkdir -p "$home"
printf 'UsePGP=J\r\nPGP-Version=GnuPG\r\nPGP-UserID=maja@example.org\r\nPGP-Batchmode=J\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
firststart "$work/FIX.ZER" "/DUNRIK/WHOLE"

# readmessage BOARD SUBJECT: the reader on the board's only message.
readmessage() {
  intoboard "$1" "$2"
  tm send-keys -t demo Enter
  waitfor "PGP signed"
}
# leave: from the reader back to the board list.
leave() {
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Escape
  waitfor "/DUNRIK/WHOLE"
}
# checkmessage BOARD SUBJECT: the signature check of the message menu on
# the board's only message; gpg's verdict waits for a key, the program's
# own box for another.
checkmessage() {
  intoboard "$1" "$2"
  tm send-keys -t demo F10 m
  sleep 0.3
  tm send-keys -t demo p
  sleep 0.3
  tm send-keys -t demo c
  waitfor "press a key"
  tm send-keys -t demo Enter
}

readmessage "/DUNRIK/FORGED" "Forged"
pane | grep -qF "signature OK" && fail "a verdict taken from the received header"
grep -qaF "U-X-DW-PGP: SigOk" "$home"/MPUFFER.* || fail "the received verdict line was not made inert"
leave

checkmessage "/DUNRIK/PARTLY" "Partly"
waitfor "only part of the text is signed"
tm send-keys -t demo Enter
gone "only part of the text is signed"
tm send-keys -t demo Enter
waitfor "only partly signed"
pane | grep -qF "signature OK" && fail "a partly signed message shown as signed"
leave

checkmessage "/DUNRIK/WHOLE" "Whole"
tm send-keys -t demo Enter
waitfor "signature OK"
leave
quitprogram

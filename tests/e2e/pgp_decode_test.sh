#!/usr/bin/env bash
# Receiving on a real terminal (tmux, 80x25, English) with GnuPG in a
# throw-away key ring: a private mail encrypted for the user's key comes in
# through the buffer import of the first start, is decrypted on the way in
# (UsePGP, logged in PGP.LOG) and the reader shows its plain text.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
gpgring "User Test <user@example.org>" encr
tmuxprogram pgpdecode
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"; cleanup_ring' EXIT

printf 'Secret text for the user.\r\n' > "$work/plain"
gpg --batch --quiet --trust-model always -a -r user@example.org -o "$work/enc.asc" -e "$work/plain"
zbuffer "$work/FIX.ZER" "$work/enc.asc" <<'PY'
from zbuffer import msg, write
import sys
body = open(sys.argv[2], "rb").read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "g1@example.org", "A first message.\r\n")
msg("user@example.org", "maja@example.org (Maja Test)", "Locked", "20261205130000", "p1@example.org", body,
    ["CRYPT: PGP"])
write()
PY

home="$work/home"
mkdir -p "$home"
printf 'UsePGP=J\r\nPGP-Version=GnuPG\r\nPGP-UserID=user@example.org\r\nPGP-Batchmode=J\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# The store holds the plain text (behind the buffer as it came in).
grep -qaF "Secret text for the user." "$home"/MPUFFER.* || fail "the stored message was not decrypted"
grep -qaF "maja@example.org" "$home/LOG/PGP.LOG" 2>/dev/null || grep -rqaF "maja@example.org" "$home"/*/PGP.LOG \
  || fail "no PGP.LOG line: $(find "$home" -iname 'pgp.log')"

# The reader shows the plain text.
ontoboard "/user/example.org"
tm send-keys -t demo Enter
waitfor "Locked"
tm send-keys -t demo Enter
waitfor "Secret text for the user."
tm send-keys -t demo Escape
gone "Secret text for the user."
tm send-keys -t demo Escape
waitfor "/DUNRIK/TALK"
quitprogram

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
python3 - "$work/enc.asc" "$work/FIX.ZER" <<'PY'
import sys
body = open(sys.argv[1], "rb").read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
greet = b"A first message.\r\n"
h1 = ["EMP: /DUNRIK/TALK", "ABS: maja@example.org", "BET: Greeting", "EDA: 20261205120000W+0",
      "MID: g1@example.org", f"LEN: {len(greet)}"]
h2 = ["EMP: user@example.org", "ABS: maja@example.org (Maja Test)", "BET: Locked", "EDA: 20261205130000W+0",
      "MID: p1@example.org", "CRYPT: PGP", f"LEN: {len(body)}"]
out = ("\r\n".join(h1) + "\r\n\r\n").encode() + greet + ("\r\n".join(h2) + "\r\n\r\n").encode() + body
open(sys.argv[2], "wb").write(out)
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

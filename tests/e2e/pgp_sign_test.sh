#!/usr/bin/env bash
# Signing on a real terminal (tmux, 80x25, English) with GnuPG in a
# throw-away key ring: with "PGP-SignAll" a board message written with "b"
# and sent with "S" goes into the buffer clear-signed, and gpg verifies it.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
gpgring "Anna Test <anna@example.org>"
tmuxprogram pgpsign
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"; cleanup_ring' EXIT

greetingfixture "$work/FIX.ZER"

home="$work/home"
mkdir -p "$home"
printf 'UsePGP=J\r\nPGP-SignAll=J\r\nPGP-MIME=N\r\nPGP-Version=GnuPG\r\nPGP-UserID=anna@example.org\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"

ontoboard "/DUNRIK/TALK"
writetodialog "Board message" "Signed" "Signed text."
tm send-keys -t demo S
gone "Recipient"
# gpg ran with the screen handed over; the program is back at its list.
waitfor "/DUNRIK/TALK"

buf=$(find "$home" -maxdepth 1 -iname '*.PP' | head -1)
[ -n "$buf" ] || fail "no outgoing buffer: $(ls "$home")"
python3 - "$buf" "$work/signed.asc" <<'PY' || fail "the buffer holds no signed message"
import sys
data = open(sys.argv[1], "rb").read()
pos = 0
while pos < len(data):
    end = data.index(b"\r\n\r\n", pos)
    head = data[pos:end].decode("latin-1").split("\r\n")
    n = int([l for l in head if l.startswith("LEN:")][0][4:])
    body = data[end + 4:end + 4 + n]
    pos = end + 4 + n
    if "BET: Signed" in head:
        assert body.startswith(b"-----BEGIN PGP SIGNED MESSAGE-----"), body[:60]
        assert any(l.startswith("SIGNED: PGPCLEAR") for l in head), head
        open(sys.argv[2], "wb").write(body)
        sys.exit(0)
sys.exit(1)
PY
gpg --batch --quiet --verify "$work/signed.asc" 2>/dev/null || fail "the signature does not verify"
grep -qaF "Signed text." "$work/signed.asc" || fail "the signed text is missing"
quitprogram

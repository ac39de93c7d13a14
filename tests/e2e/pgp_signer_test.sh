#!/usr/bin/env bash
# Who made a good signature, on a real terminal (tmux, 80x25) with GnuPG
# in a throw-away key ring. Two board messages "from" Maja come in: one
# clear-signed by Otto's key (good, but not Maja's), one by a key that
# only claims Maja's address (in the ring, certified by nobody). After the
# check of the message menu neither reads "signature OK": the box and the
# reader's PGP line say what is true. English, then German.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
gpgring "Maja Test <maja@example.org>"
tmuxprogram pgpsigner
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"; cleanup_ring' EXIT

gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-gen-key "Otto Test <otto@example.org>" ed25519 sign never 2>/dev/null
fake="$work/fake"
mkdir -m 700 "$fake"
GNUPGHOME="$fake" gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-gen-key "Maja Fake <maja@example.org>" ed25519 sign never 2>/dev/null
printf 'Pay to account 666.\r\n' > "$work/plain"
gpg --batch --quiet -u otto@example.org --clearsign -o "$work/other.asc" "$work/plain"
GNUPGHOME="$fake" gpg --batch --quiet --clearsign -o "$work/claim.asc" "$work/plain"
GNUPGHOME="$fake" gpg --batch --export -o "$work/fake.key" maja@example.org
GNUPGHOME="$fake" gpgconf --kill all
gpg --batch --quiet --import "$work/fake.key" 2>/dev/null

zbuffer "$work/FIX.ZER" "$work/other.asc" "$work/claim.asc" <<'PY'
from zbuffer import msg, write
import sys
def crlf(name):
    return open(name, "rb").read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
msg("/DUNRIK/OTHER", "maja@example.org (Maja Test)", "Other", "20261205120000", "o1@example.org", crlf(sys.argv[2]), ["SIGNED: PGPCLEAR"])
msg("/DUNRIK/CLAIM", "maja@example.org (Maja Test)", "Claim", "20261205121000", "c1@example.org", crlf(sys.argv[3]), ["SIGNED: PGPCLEAR"])
write()
PY

# check LANG BOARD SUBJECT BOX VERDICT: the signature check of the
# message menu on the board's only message shows the box (BOX), and the
# reader's PGP line names the VERDICT, never a good signature of the sender.
check() {
  local ok
  if [ "$1" = d ]; then ok="Signatur korrekt"; else ok="signature OK"; fi
  sigcheckmenu "$@"
  pane | grep -qF "$ok" && fail "shown as a good signature of the sender"
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Escape
  waitfor "/DUNRIK/OTHER"
}

for lang in e d; do
  home="$work/home-$lang"
  mkdir -p "$home"
  printf 'UsePGP=J\r\nPGP-Version=GnuPG\r\nPGP-UserID=maja@example.org\r\nPGP-Batchmode=J\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
  firststart "$work/FIX.ZER" "/DUNRIK/OTHER" "$lang" "$(notice "$lang")" "$home"
  if [ "$lang" = e ]; then
    check e "/DUNRIK/OTHER" "Other" "Good signature by Otto Test" \
      "PGP signed, good signature, not the sender's key"
    check e "/DUNRIK/CLAIM" "Claim" "the sender's key is not certified" "PGP signed, good signature, key not certified"
  else
    check d "/DUNRIK/CLAIM" "Claim" "Absenderschlüssel nicht beglaubigt" "korrekt signiert, Schlüssel nicht beglaubigt"
  fi
  quitprogram
done

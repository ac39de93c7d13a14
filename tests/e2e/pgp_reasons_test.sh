#!/usr/bin/env bash
# Signature verdicts that name their reason, on a real terminal (tmux,
# 80x25) with GnuPG in a throw-away key ring, in English and in German.
# A private mail from Maja, signed and encrypted, is decrypted by the
# buffer import of the first start and the reader shows its verdict
# "signature OK" without a check of its own. Two board messages are
# checked from the message menu: one clear-signed by Rita's key, which is
# revoked (the box and the reader say so, not "not certified"), and one by
# Bert's key, which the ring does not hold (the signature could not be
# checked: the reader says so, never "signature BAD").
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
gpgring "Maja Test <maja@example.org>" encr
tmuxprogram pgpreasons
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"; cleanup_ring' EXIT

printf 'Meeting at noon.\r\n' > "$work/plain"
gpg --batch --quiet -u '<maja@example.org>' -r '<maja@example.org>' -a -o "$work/secret.asc" -se "$work/plain"
gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-gen-key "Rita Test <rita@example.org>" ed25519 sign,cert never 2>/dev/null
gpg --batch --quiet -u '<rita@example.org>' --clearsign -o "$work/rita.asc" "$work/plain"
rfpr=$(gpg --batch --with-colons --list-keys '<rita@example.org>' | awk -F: '/^fpr/{print $10; exit}')
sed 's/^:-----/-----/' "$GNUPGHOME/openpgp-revocs.d/$rfpr.rev" > "$work/rev.asc"
gpg --batch --quiet --import "$work/rev.asc" 2>/dev/null
bert="$work/bert"
mkdir -m 700 "$bert"
GNUPGHOME="$bert" gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-gen-key "Bert Test <bert@example.org>" ed25519 sign never 2>/dev/null
GNUPGHOME="$bert" gpg --batch --quiet --clearsign -o "$work/bert.asc" "$work/plain"
GNUPGHOME="$bert" gpgconf --kill all

zbuffer "$work/FIX.ZER" "$work/secret.asc" "$work/rita.asc" "$work/bert.asc" <<'PY'
from zbuffer import msg, write
import sys
def crlf(name):
    return open(name, "rb").read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
msg("/DUNRIK/REVOKED", "rita@example.org (Rita Test)", "Revoked", "20261205120000", "r1@example.org", crlf(sys.argv[3]), ["SIGNED: PGPCLEAR"])
msg("/DUNRIK/NOKEY", "bert@example.org (Bert Test)", "Nokey", "20261205121000", "b1@example.org", crlf(sys.argv[4]), ["SIGNED: PGPCLEAR"])
msg("user@example.org", "maja@example.org (Maja Test)", "Secret", "20261205122000", "s1@example.org", crlf(sys.argv[2]), ["CRYPT: PGP"])
write()
PY

# readpm LANG OK: the reader on the private mail shows its text and the
# verdict OK of the import's check.
readpm() {
  intoboard "/user/example.org" "Secret"
  tm send-keys -t demo Enter
  waitfor "Meeting at noon."
  waitfor "$2"
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Escape
  waitfor "/DUNRIK/REVOKED"
}
# check LANG BOARD SUBJECT BOX VERDICT BAD: the signature check of the
# message menu on the board's only message shows the box (BOX); the
# reader's PGP line names the VERDICT and never BAD.
check() {
  sigcheckmenu "$1" "$2" "$3" "$4" "$5"
  pane | grep -qF "$6" && fail "shown as a bad signature"
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Escape
  waitfor "/DUNRIK/REVOKED"
}

for lang in e d; do
  home="$work/home-$lang"
  mkdir -p "$home"
  printf 'UsePGP=J\r\nPGP-Version=GnuPG\r\nPGP-UserID=maja@example.org\r\nPGP-Batchmode=J\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
  firststart "$work/FIX.ZER" "/DUNRIK/REVOKED" "$lang" "$(notice "$lang")" "$home"
  grep -qaF "Meeting at noon." "$home"/MPUFFER.* || fail "the private mail was not decrypted"
  if [ "$lang" = e ]; then
    readpm e "signature OK"
    check e "/DUNRIK/REVOKED" "Revoked" "key is revoked" "good signature, key revoked" "signature BAD"
    check e "/DUNRIK/NOKEY" "Nokey" "not in your key ring" "signature not checked" "signature BAD"
  else
    readpm d "Signatur korrekt"
    check d "/DUNRIK/REVOKED" "Revoked" "Schlüssel des Absenders ist" "korrekt signiert, Schlüssel widerrufen" "Signatur FALSCH"
    check d "/DUNRIK/NOKEY" "Nokey" "Der Schlüssel des Unterzeichners" "Signatur nicht geprüft" "Signatur FALSCH"
  fi
  quitprogram
done

#!/usr/bin/env bash
# Signing that fails on a real terminal (tmux, 80x25) with GnuPG in a
# throw-away key ring, in English and in German: with "PGP-SignAll" and a
# PGP-UserID whose secret key the ring lacks, sending a board message
# shows the box of the failed run and then asks whether to send it
# unsigned. In English the answer is the default, No: the message does not
# go into the buffer. In German it is Yes: it goes out, unsigned.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
gpgring "Anna Test <anna@example.org>"
tmuxprogram pgpunsigned
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"; cleanup_ring' EXIT

greetingfixture "$work/FIX.ZER"

for lang in e d; do
  if [ "$lang" = d ]; then
    w_subject="Betreff"; w_save="Speichern?"; w_senddialog="Abbruch"
    title="Brettnachricht"; box="keine Ausgabe erzeugt"; asked="Unsigniert versenden?"; answer=j
  else
    unset w_subject w_save w_senddialog
    title="Board message"; box="produced no output"; asked="Send the message unsigned?"; answer=Enter
  fi
  home="$work/home-$lang"
  mkdir -p "$home"
  printf 'UsePGP=J\r\nPGP-SignAll=J\r\nPGP-MIME=N\r\nPGP-Version=GnuPG\r\nPGP-UserID=nobody@example.org\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
  firststart "$work/FIX.ZER" "/DUNRIK/TALK" "$lang" "$(notice "$lang")" "$home"
  ontoboard "/DUNRIK/TALK"
  writetodialog "$title" "Unsigned $lang" "Plain text."
  tm send-keys -t demo S
  waitfor "$box"
  tm send-keys -t demo Enter
  waitfor "$asked"
  tm send-keys -t demo "$answer"
  gone "$asked"
  waitfor "/DUNRIK/TALK"
  quitprogram

  buf=$(outbuffer)
  if [ "$lang" = e ]; then
    [ -z "$buf" ] || ! grep -qaF "BET: Unsigned e" "$buf" || fail "the message was queued unsigned without a yes"
  else
    [ -n "$buf" ] || fail "no outgoing buffer"
    grep -qaF "BET: Unsigned d" "$buf" || fail "the message was not queued after the yes"
    grep -qaF "Plain text." "$buf" || fail "the text is missing"
    ! grep -qaF "SIGNED:" "$buf" || fail "the unsigned message claims a signature"
    ! grep -qaF "BEGIN PGP" "$buf" || fail "the unsigned message carries PGP armor"
  fi
done

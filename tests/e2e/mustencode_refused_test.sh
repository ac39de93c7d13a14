#!/usr/bin/env bash
# Private mail that must go coded never goes in clear, on a real terminal
# (tmux, 80x25, English) with GnuPG in a throw-away key ring. Two mails
# came in, from Xenia and from Ina. Xenia's coding form (Ctrl-T) with DES
# and "encode by default" but no password is refused with a box and stays
# open until the password is typed. A reply to her with the coding
# switched off in the send dialog is refused with a box; switched on again
# it goes out coded. Ina's form with PGP by default is refused: the ring
# holds no key of hers, only Nina's, whose address contains hers. Saved
# with PGP but not by default, a reply with the coding switched on is
# refused with a box naming Ina, and nothing is encrypted to Nina.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
gpgring "Nina Test <nina@example.org>" encr
tmuxprogram mustencoderefused
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"; cleanup_ring' EXIT

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("user@example.org", "xenia@example.org (Xenia Test)", "From Xenia", "20261205120000", "x1@example.org", "Hi there.\r\n")
msg("user@example.org", "ina@example.org (Ina Test)", "From Ina", "20261205130000", "i1@example.org", "Hello.\r\n")
write()
PY
home="$work/home"
mkdir -p "$home"
printf 'UsePGP=J\r\nPGP-Version=GnuPG\r\nPGP-MIME=N\r\nPGP-UserID=nina@example.org\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
firststart "$work/FIX.ZER" "/user/example.org"

# bydefault N METHOD BOX: the coding form of message N (1, 2) of the list
# with METHOD and "encode by default" but no password is refused with a
# box (its text holds BOX), taken with Enter; the form stays open with the
# cursor on the "by default" field.
bydefault() {
  tm send-keys -t demo Home
  sleep 0.3
  [ "$1" = 2 ] && tm send-keys -t demo Down
  sleep 0.3
  codingform
  tm send-keys -t demo Down
  tm send-keys -t demo -l "$2"
  tm send-keys -t demo Down
  tm send-keys -t demo Space
  tm send-keys -t demo C-j
  waitfor "$3"
  tm send-keys -t demo Enter
  gone "$3"
  pane | grep -qF "Encode private mail by default" || fail "the form was left"
}
# reply N SUBJECT: "b" on message N, the text typed and saved: the send
# dialog is open.
reply() {
  tm send-keys -t demo Home
  sleep 0.3
  [ "$1" = 2 ] && tm send-keys -t demo Down
  sleep 0.3
  tm send-keys -t demo b
  waitfor "To "
  tm send-keys -t demo Enter
  waitfor "Subject: Re: $2"
  tm send-keys -t demo -l "Only for you."
  tm send-keys -t demo Escape
  waitfor "Save it?"
  tm send-keys -t demo s
  waitfor "Recipient"
}

ontoboard "/user/example.org"
tm send-keys -t demo Enter
waitfor "From Ina"

# Xenia: DES by default without a password is refused; with it, saved.
bydefault 1 DES "needs a password"
tm send-keys -t demo Up
tm send-keys -t demo Up
tm send-keys -t demo -l "geheim1"
tm send-keys -t demo C-j
gone "Encode private mail by default"

# The reply with the coding switched off is refused; switched on, it goes.
reply 1 "From Xenia"
pane | grep -qE "Coding +DES" || fail "no DES in the dialog"
tm send-keys -t demo n
sleep 0.3
tm send-keys -t demo S
waitfor "the coding is off"
tm send-keys -t demo Enter
gone "the coding is off"
waitfor "Recipient"
tm send-keys -t demo n
sleep 0.3
pane | grep -qE "Coding +DES" || fail "the coding did not come back"
tm send-keys -t demo S
gone "Recipient"
waitfor "/user/example.org"

# Ina: PGP by default needs her key; Nina's is not hers.
bydefault 2 PGP "needs a key of ina@example.org"
tm send-keys -t demo Space
tm send-keys -t demo C-j
gone "Encode private mail by default"

reply 2 "From Ina"
tm send-keys -t demo n
sleep 0.3
pane | grep -qE "Coding +PGP" || fail "no PGP in the dialog"
tm send-keys -t demo S
waitfor "No PGP key of ina@example.org"
tm send-keys -t demo Enter
gone "No PGP key of ina@example.org"
waitfor "/user/example.org"

buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer"
grep -qa "^CRYPT: DES" "$buf" || fail "Xenia's reply is not coded: $(head -c 400 "$buf")"
! grep -qaF "Only for you." "$buf" || fail "a reply went out in clear"
! grep -qa "^EMP: ina@example.org" "$buf" || fail "the reply to Ina was queued"
! grep -qaF "BEGIN PGP MESSAGE" "$buf" || fail "something was encrypted (for Nina)"
tm send-keys -t demo Escape
waitfor "/user/example.org"
quitprogram

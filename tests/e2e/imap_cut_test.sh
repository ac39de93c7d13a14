#!/usr/bin/env bash
# An IMAP fetch cut in the middle, on a real terminal (tmux, 80x25), in
# English and in German: the first start's server "Box" becomes an IMAP
# server played by hostile_peer.py, which closes the connection halfway
# through the second of three mails. The progress window says the server
# broke the connection off, as a POP3 call says it, and nothing else (no
# "out of step"); so does ERRORS.LOG. The first mail is in the base, all
# three stay on the server.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/journey_news_lib.sh"
tmuxprogram imapcut

for lang in e d; do
  mkdir -p "$work/$lang/box"
  for n in 1 2 3; do
    printf 'From: ann@peer.example\nTo: user@example.org\nSubject: Mail %s\nMessage-ID: <m%s@peer.example>\n\nText %s\n%s\n' \
      "$n" "$n" "$n" "$(head -c 3000 /dev/zero | tr '\0' x)" > "$work/$lang/box/m$n"
  done
  startpeer "imap$lang" "$py" "$DUNRIK_SOURCE_DIR/tests/netcall/hostile_peer.py" imap "$work/$lang/box" drop-fetch-2
  imapport=$peerport
  if [ "$lang" = d ]; then reason="Der Server hat die Verbindung abgebrochen."
  else reason="The server broke the connection off."; fi
  firstserverstart "$lang" "$work/$lang/home"
  quitprogram
  servertype Box 52
  for kv in IMAP-IP=127.0.0.1 IMAP-Port=$imapport IMAP-ID=user IMAP-Password=secret IMAPOnlyNew=J IMAPClear=J \
    SMTP-IP=; do
    setkey "$home/BOX.BFG" "${kv%%=*}" "${kv#*=}"
  done

  netcallsingle "$lang"
  # The reason, in the window, and nothing after it until the window goes.
  waitfor "$reason"
  pane | grep -F "$reason" | grep -q "│" || fail "the reason is not inside the window"
  end=$((SECONDS + 30))
  while pane | grep -qF "$reason"; do
    pane | grep -qi "out of step\|nicht mehr im Takt" && fail "the window tells a later failure"
    [ $SECONDS -le $end ] || fail "the window stays"
    sleep 0.1
  done
  pane | grep -qi "out of step" && fail "a later failure is shown"
  errors=$(find "$home" -iname ERRORS.LOG | head -1)
  [ -n "$errors" ] || fail "no ERRORS.LOG"
  grep -qF "$reason" "$errors" || fail "ERRORS.LOG lacks the reason: $(cat "$errors")"
  grep -qi "out of step" "$errors" && fail "ERRORS.LOG tells a later failure: $(cat "$errors")"
  [ "$(ls "$work/$lang/box" | grep -c '^m')" = 3 ] || fail "mails went from the server: $(ls "$work/$lang/box")"
  sleep 1
  quitprogram
done
echo "IMAP fetch cut: told as the connection broken off, in the window and ERRORS.LOG, in English and German: all checks passed"

#!/usr/bin/env bash
# Why a call failed, on a real terminal (tmux, 80x25), in English and in
# German: the first start's server "Box" becomes a POP3 server played by
# hostile_peer.py, which lets the user in, lists its two mails and then
# never answers RETR. With NetCmdTimeout=3 the call gives up after three
# seconds; meanwhile the progress window's clock runs on, and then the
# window shows why ("did not answer in time") for its wait before it
# closes. Both mails stay on the server.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram netcallfailure
. "$(dirname "$0")/journey_lib.sh"

for lang in e d; do
  jdir="$work/$lang"
  mkdir -p "$jdir/box"
  for n in 1 2; do
    printf 'From: ann@peer.example\nTo: user@example.org\nSubject: Mail %s\nMessage-ID: <m%s@peer.example>\n\nText %s\n' \
      "$n" "$n" "$n" > "$jdir/box/m$n"
  done
  "$peerpython" "$DUNRIK_SOURCE_DIR/tests/netcall/hostile_peer.py" pop3 "$jdir/box" silent-retr \
    > "$jdir/port" 2> "$jdir/peer.err" &
  peerpids+=($!)
  pop3port=$(peerport "$jdir/port") || { cat "$jdir/peer.err"; fail "the POP3 peer did not start"; }
  smtpport=9  # nothing to send: the SMTP server is never called

  if [ "$lang" = d ]; then
    w_notice="Testversion"; w_single="Einzeln"; w_singlekey=e; w_board="Netzanrufe"
    reason="Der Server hat nicht rechtzeitig geantwortet."
  else
    w_notice="test version"; w_single="Single"; w_singlekey=s; w_board="Netcalls"
    reason="The server did not answer in time."
  fi
  home="$jdir/home"
  mkdir -p "$home"
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "$lang"
  firstserver
  waitfor "$w_notice"
  tm send-keys -t demo Enter
  gone "$w_notice"
  quitprogram
  pop3server
  cfg=$(find "$home" -maxdepth 1 -iname 'DUNRIK.CFG' | head -1)
  [ -n "$cfg" ] || fail "no DUNRIK.CFG"
  printf 'NetCmdTimeout=3\r\n' >> "$cfg"

  startedin
  netcallnow "netcall-$lang"
  # The server is silent: the clock goes on all the same.
  waitfor "00:00:02"
  # The reason, in the window, for its wait.
  waitfor "$reason"
  pane | grep -F "$reason" | grep -q "│" || fail "the reason is not inside the window"
  gone "$reason"
  [ "$(ls "$jdir/box" | grep -c '^m')" = 2 ] || fail "mails went from the server: $(ls "$jdir/box")"
  # The report of the call is in the board list.
  waitlong "$w_board"
  quitprogram
done
echo "netcall failure window: the clock ran while the server was silent, the reason was shown in English and German: all checks passed"

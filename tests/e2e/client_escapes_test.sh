#!/usr/bin/env bash
# "dunrik Client" against servers whose greetings refuse it with terminal
# control sequences (window title, clear screen, cursor, red), played by
# hostile_peer.py for POP3, SMTP, NNTP and IMAP, in English and German. On
# a real terminal (tmux, 80x25) the sequences are shown, not obeyed: what
# stood on the screen before stays, the pane's title and colours do not
# change, and each server is said to refuse, not to be unreachable. The
# client's output, its log (DW-PPP.LOG) and ERRORS.LOG hold no control
# character of the servers.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/journey_news_lib.sh"
tmuxprogram clientescapes

esc=$'\x1b'
bel=$'\x07'
for lang in e d; do
  home="$work/$lang"
  mkdir -p "$home/SPOOL/MAIN" "$home/box"
  if [ "$lang" = d ]; then
    printf 'TAMRIX-D.RES\r\n' > "$home/tamrix.rsp"
    refused="Der Server lehnt ab: "
  else
    printf 'TAMRIX-E.RES\r\n' > "$home/tamrix.rsp"
    refused="The server refused: "
  fi
  # Each server refuses three calls: the one on the terminal and two whose
  # output is kept.
  for proto in pop3 smtp nntp imap; do
    startpeer "$proto$lang" "$py" "$DUNRIK_SOURCE_DIR/tests/netcall/hostile_peer.py" "$proto" "$home/box" \
      greet-escapes,greet-escapes,greet-escapes
    eval "${proto}port=$peerport"
  done
  printf 'Boxname=MAIN\r\nClient-Spool=%s/SPOOL/MAIN/\r\nClient-MailInServer=127.0.0.1\r\nClient-MailInPort=%s\r\nClient-MailInProtocol=POP3\r\nClient-MailInUser=me\r\nClient-MailInPassword=secret\r\nClient-MailOutServer=127.0.0.1\r\nClient-MailOutPort=%s\r\nClient-NewsServer=127.0.0.1\r\nClient-NewsPort=%s\r\n' \
    "$home" "$pop3port" "$smtpport" "$nntpport" > "$home/MAIN.BFG"
  printf 'local.test\r\n' > "$home/MAIN.RC"
  printf 'HELO me.example\r\nMAIL FROM:<me@me.example>\r\nRCPT TO:<ann@peer.example>\r\nDATA\r\nSubject: Out\r\n\r\nHello\r\n.\r\nQUIT\r\n' \
    > "$home/SPOOL/MAIN/1.OUT"

  # On the terminal: a line before, the client, its exit code.
  tm respawn-pane -k -t demo "cd $work; echo BEFORE-THE-CLIENT; env DUNRIK_HOME=$home TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 $DUNRIK_BIN Client $home/MAIN; echo EXIT=\$?; sleep 600"
  waitfor "EXIT="
  sleep 0.3
  pane | grep -q "EXIT=1" || fail "$lang: exit code"
  pane | grep -q "BEFORE-THE-CLIENT" || fail "$lang: the screen was cleared"
  [ "$(tm display -p -t demo '#{pane_title}')" != pwned ] || fail "$lang: the server set the terminal's title"
  pane | grep -qF '^[[2J^[[5;10H^[[31mRED' || fail "$lang: the sequences are not shown"
  tm capture-pane -p -e -t demo | grep -qF "${esc}[31m" && fail "$lang: the server's colour reached the terminal"
  pane | grep -qF "${refused}go away^[]0;pwned^G" || fail "$lang: the POP3 server is not said to refuse"
  pane | grep -qF "${refused}554 go away" || fail "$lang: the SMTP server is not said to refuse"
  pane | grep -qiF "unreachable" && fail "$lang: a server that answered is called unreachable"
  pane | grep -qiF "unerreichbar" && fail "$lang: a server that answered is called unreachable"

  # The same, kept: standard output, the client's log and ERRORS.LOG.
  rm -f "$home/LOG/ERRORS.LOG" "$home/LOG/DW-PPP.LOG"
  rc=0
  (cd "$work" && env DUNRIK_HOME="$home" LANG=C.UTF-8 LC_ALL=C.UTF-8 "$DUNRIK_BIN" Client "$home/MAIN") > "$home/out" 2>&1 || rc=$?
  [ "$rc" = 1 ] || fail "$lang: exit code $rc: $(cat "$home/out")"
  setkey "$home/MAIN.BFG" Client-MailInProtocol IMAP
  setkey "$home/MAIN.BFG" Client-MailInPort "$imapport"
  (cd "$work" && env DUNRIK_HOME="$home" LANG=C.UTF-8 LC_ALL=C.UTF-8 "$DUNRIK_BIN" Client "$home/MAIN") >> "$home/out" 2>&1 || true
  for f in "$home/out" "$home/LOG/DW-PPP.LOG" "$home/LOG/ERRORS.LOG"; do
    [ -s "$f" ] || fail "$lang: $f is empty"
    grep -q "[$esc$bel]" "$f" && fail "$lang: control characters of a server in $f: $(cat -v "$f")"
    grep -qF "${refused}" "$f" || fail "$lang: no refusal in $f: $(cat "$f")"
    grep -qiF "nreachable" "$f" && fail "$lang: a server that answered is called unreachable in $f"
    grep -qiF "nerreichbar" "$f" && fail "$lang: a server that answered is called unreachable in $f"
  done
  grep -qF "${refused}* BYE go away^[]0;pwned^G" "$home/LOG/ERRORS.LOG" || fail "$lang: IMAP: $(cat "$home/LOG/ERRORS.LOG")"
  grep -qF "502 go away^[]0;pwned^G" "$home/LOG/ERRORS.LOG" || fail "$lang: NNTP: $(cat "$home/LOG/ERRORS.LOG")"
done
echo "client tool: refusing greetings with control sequences are shown and logged visibly, as refusals, in English and German: all checks passed"

# Shared by the POP3/SMTP journeys (journey_pop3_test.sh, journey_languages_
# test.sh, timing_pop3_test.sh); sourced after tmux_program.sh and
# tmuxprogram. Sourcing it sets the exit trap anew: it stops the servers
# started here, then the tmux server, then removes $work.
#
# pop3peers [NAME]: in $jdir ($work/NAME, default "journey"): dovecot
#   (POP3, account "user", password $pop3pass) with three mails waiting
#   for user@example.org and aiosmtpd on loopback, each on a free port
#   ($pop3port, $smtpport); aiosmtpd stores what it takes in
#   $jdir/smtp. As root dovecot reads the mailbox as "nobody", so $work is
#   opened for search only.
# pop3server: turns the first start's client server "Box" (in $home) into a
#   POP3/SMTP server for these peers: the BOXEN row's net type becomes 51,
#   the parameter file gets the addresses, ports and account.
# hostilepop3 MODE: hostile_peer.py as the POP3 server of the mails in
#   $jdir/box, in MODE (good, silent-retr, ...), on a free port ($pop3port);
#   $smtpport is 9, for calls that send nothing.
# firstrun LANG: a first start in $home (made here) in the language LANG
#   (e or d): the first server "Box" answered, the notice ($w_notice) passed;
#   the program ends again.
# joined: the screen's text as one line without box borders, so that a
#   text a box wraps is found whole; waitjoined TEXT [SECONDS] waits (60 s)
#   until it holds TEXT, gonejoined TEXT (20 s) until it no longer does.
# waitfile FILE [SECONDS]: polls until FILE exists (default 60 s).
# panefile NAME: the pane's text into $jdir/screens/NAME (for the
#   languages journey's "fehlt:" check).
peerpython=/usr/bin/python3
pop3pass='Journey-Pa55'
peerpids=()
stoppeers() {
  local p
  for p in "${peerpids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${peerpids[@]}"; do wait "$p" 2>/dev/null || true; done
  peerpids=()
}
trap 'stoppeers; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

hostilepop3() {
  "$peerpython" "$DUNRIK_SOURCE_DIR/tests/netcall/hostile_peer.py" pop3 "$jdir/box" "$1" \
    > "$jdir/port" 2> "$jdir/peer.err" &
  peerpids+=($!)
  pop3port=$(peerport "$jdir/port") || { cat "$jdir/peer.err"; fail "the POP3 peer did not start"; }
  smtpport=9
}

firstrun() {
  mkdir -p "$home"
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "$1"
  firstserver
  waitfor "$w_notice"
  tm send-keys -t demo Enter
  gone "$w_notice"
  quitprogram
}

joined() { pane | tr '\n' ' ' | sed 's/│//g; s/  */ /g'; }
waitjoined() {
  local i
  for i in $(seq $((${2:-60} * 10))); do
    joined | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}
gonejoined() {
  local i
  for i in $(seq 200); do
    joined | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "still shown: $1"
}

waitfile() {
  local i
  for i in $(seq $((${2:-60} * 10))); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

# waitlong TEXT [SECONDS]: waitfor with a longer bound (default 60 s), for
# what follows a netcall on a loaded machine.
waitlong() {
  local i
  for i in $(seq $((${2:-60} * 10))); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}

panefile() {
  mkdir -p "$jdir/screens"
  pane > "$jdir/screens/$1"
}

# peerport FILE: the port a peer printed (waits up to 60 s).
peerport() {
  local i
  for i in $(seq 600); do
    [ -s "$1" ] && { head -1 "$1"; return 0; }
    sleep 0.1
  done
  return 1
}

# addmail N SUBJECT TEXT: mail N waiting at dovecot for the user.
addmail() {
  local f="$jdir/dovecot/Maildir/new/$(printf '1765000%03d.M%dP1.journey' "$1" "$1")"
  printf 'Return-Path: <ann@peer.example>\nFrom: Ann Peer <ann@peer.example>\nTo: user@example.org\nSubject: %s\nDate: Thu, 10 Dec 2026 1%d:00:00 +0000\nMessage-ID: <m%d.journey@peer.example>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\n%b' \
    "$2" "$1" "$1" "$3" > "$f"
  [ "$(id -u)" != 0 ] || chown 65534:65534 "$f"
}

pop3peers() {
  jdir="$work/${1:-journey}"
  [ -x /usr/sbin/dovecot ] && [ -e /usr/lib/dovecot/pop3 ] || { echo "dovecot not installed: skipped"; exit 0; }
  "$peerpython" -c 'import aiosmtpd' 2>/dev/null || { echo "aiosmtpd not installed: skipped"; exit 0; }
  chmod 711 "$work"
  mkdir -p "$jdir" && chmod 755 "$jdir"
  mkdir -p "$jdir/dovecot/Maildir/new" "$jdir/dovecot/Maildir/cur" "$jdir/dovecot/Maildir/tmp" "$jdir/smtp"
  addmail 1 "Lunch on Friday" 'Shall we meet for lunch on Friday?\nThe usual place at noon.\n'
  addmail 2 "Minutes of the meeting" 'The minutes are attached in spirit.\n'
  addmail 3 "Holiday photos" 'The photos are online now.\n'
  "$peerpython" "$DUNRIK_SOURCE_DIR/tests/transport/dovecot_peer.py" "$jdir/dovecot" user "$pop3pass" \
    --lifetime 600 > "$jdir/dovecot.port" 2> "$jdir/dovecot.err" &
  peerpids+=($!)
  "$peerpython" "$DUNRIK_SOURCE_DIR/tests/transport/smtp_aiosmtpd.py" "$jdir/smtp" --lifetime 600 \
    > "$jdir/smtp.port" 2> "$jdir/smtp.err" &
  peerpids+=($!)
  pop3port=$(peerport "$jdir/dovecot.port") || { cat "$jdir/dovecot.err"; echo "dovecot did not start"; exit 1; }
  smtpport=$(peerport "$jdir/smtp.port") || { cat "$jdir/smtp.err"; echo "aiosmtpd did not start"; exit 1; }
}

pop3server() {
  "$peerpython" - "$home/BOXEN.DB1" Box 51 <<'PY'
import struct, sys
path, box, nt = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])
data = bytearray(open(path, "rb").read())
nfields, recsize, hdrsize = struct.unpack_from("<HHH", data, 0x20)
fields, off = [], 1  # a record starts with its deleted flag
for i in range(nfields):
    d = 0x40 + 32 * i
    name = bytes(data[d + 1:d + 1 + data[d]]).decode()
    size = struct.unpack_from("<H", data, d + 16)[0]
    fields.append((name, off, size))
    off += size
fo = {n: (o, s) for n, o, s in fields}
count = (len(data) - hdrsize) // recsize
done = 0
for r in range(count):
    rec = hdrsize + r * recsize
    o, s = fo["BOXNAME"]
    if bytes(data[rec + o + 1:rec + o + 1 + data[rec + o]]).lower() == box.lower():
        o, s = fo["NETZTYP"]
        assert s == 1, "net type field of %d bytes" % s
        data[rec + o] = nt
        done += 1
if done != 1:
    sys.exit("no server row %s" % box.decode())
open(path + ".new", "wb").write(data)
import os
os.replace(path + ".new", path)
PY
  local bfg="$home/BOX.BFG" key
  for key in POP3-IP POP3-Port POP3-ID POP3-Password POP3Clear POP3APOP POP3OnlyNew SMTP-IP SMTP-Port SmtpAfterPOP; do
    sed -i "/^$key=/d" "$bfg"
  done
  printf 'POP3-IP=127.0.0.1\r\nPOP3-Port=%s\r\nPOP3-ID=user\r\nPOP3-Password=%s\r\nPOP3Clear=J\r\nPOP3APOP=N\r\nPOP3OnlyNew=J\r\nSMTP-IP=127.0.0.1\r\nSMTP-Port=%s\r\nSmtpAfterPOP=N\r\n' \
    "$pop3port" "$pop3pass" "$smtpport" >> "$bfg"
}

# waiting: the mails dovecot still holds.
waiting() { ls -A "$jdir/dovecot/Maildir/new" "$jdir/dovecot/Maildir/cur" | grep -v ':$' | grep . || true; }

# smtpmails: the number of mails aiosmtpd took.
smtpmails() { find "$jdir/smtp" -name '*.eml' | wc -l; }

# startedin: starts the program in $home past its greeting notice.
startedin() {
  runprogram "$home" "$DUNRIK_BIN"
  waitlong "$w_notice"
  tm send-keys -t demo Enter
  gone "$w_notice"
}

# netcallnow: Netcall, Single from the board list (the only server is
# called at once).
netcallnow() {
  tm send-keys -t demo F10
  tm send-keys -t demo t
  waitfor "$w_single"
  panefile "$1"
  tm send-keys -t demo "$w_singlekey"
}

# unsentmark: the answer's line in ann's user list, "!" when unsent (the
# list opened from the board list and closed again).
answerline() {
  tm send-keys -t demo Tab
  waitfor "ann@peer.example"
  tm send-keys -t demo Home Enter
  waitfor "Re: Lunch on Friday"
  panefile "$1"
  pane | grep -F "Re: Lunch on Friday" | head -1
  tm send-keys -t demo Escape
  gone "Re: Lunch on Friday"
  tm send-keys -t demo Tab
  waitfor "/user/example.org"
}

# pop3journey LANG [SETUP]: the journey in the language LANG (e: English,
# d: German), from the first start to the sent answer (the first call's
# report in its board); leaves the program
# running on the board list. SETUP (default pop3server) makes the first
# start's server reach the peers, with the program stopped. Screens along
# the way go to $jdir/screens.
pop3journey() {
  local lang=$1 setup=${2:-pop3server}
  local w_calls
  if [ "$lang" = d ]; then
    w_notice="Testversion"; w_save="Speichern?"; w_recipient="Abbruch"; w_single="Einzeln"; w_singlekey=e
    w_calls="Netzanrufe"
  else
    w_notice="test version"; w_save="Save it?"; w_recipient="Abort"; w_single="Single"; w_singlekey=s
    w_calls="Netcalls"
  fi
  home="$jdir/home"
  mkdir -p "$home"
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "$lang"
  firstserver
  waitfor "$w_notice"
  panefile 01-notice
  tm send-keys -t demo Enter
  gone "$w_notice"
  panefile 02-boards
  quitprogram
  "$setup"

  # Netcall, Single: the three mails arrive; the server keeps none. The
  # call went well and files its report all the same.
  startedin
  netcallnow 03-netcallmenu
  waitlong "/user/example.org"
  waitfor "$w_calls"
  panefile 04-fetched
  local i
  for i in $(seq 600); do [ -z "$(waiting)" ] && break; sleep 0.1; done
  [ -z "$(waiting)" ] || fail "mails left on the server: $(waiting)"

  # The private board holds the three mails, unread.
  ontoboard "/user/example.org"
  tm send-keys -t demo Enter
  waitfor "Holiday photos"
  panefile 05-messages
  local s
  for s in "Lunch on Friday" "Minutes of the meeting" "Holiday photos"; do
    pane | grep -F "$s" | grep -qF ">" || fail "not listed as unread: $s"
  done

  # Read the first; Ctrl-P answers it privately with its text quoted.
  tm send-keys -t demo Home Enter
  waitfor "The usual place at noon."
  panefile 06-reading
  tm send-keys -t demo C-p
  waitfor "Re: Lunch on Friday"
  panefile 07-subject
  tm send-keys -t demo Enter
  waitfor "> The usual place at noon."
  panefile 08-editor
  tm send-keys -t demo C-End Enter
  tm send-keys -t demo -l "Friday suits me well."
  tm send-keys -t demo Escape
  waitfor "$w_save"
  panefile 09-save
  tm send-keys -t demo s
  waitfor "$w_recipient"
  panefile 10-senddialog
  tm send-keys -t demo S
  gone "$w_recipient"
  tm send-keys -t demo Escape
  waitfor "Holiday photos"
  # The message list's header names the board too: wait for its subjects
  # to go.
  tm send-keys -t demo Escape
  gone "Holiday photos"
  waitfor "/user/example.org"
  answerline 11-unsent | grep -qF "!" || fail "the answer is not marked unsent"
  [ "$(smtpmails)" = 0 ] || fail "sent before the netcall"

  # The next netcall hands the answer to aiosmtpd.
  netcallnow 12-netcallmenu
  for i in $(seq 600); do [ "$(smtpmails)" -ge 1 ] && break; sleep 0.1; done
  [ "$(smtpmails)" = 1 ] || fail "aiosmtpd got $(smtpmails) mails"
  waitlong "/user/example.org"
  local eml="$jdir/smtp/0001.eml"
  grep -q "^Subject: Re: Lunch on Friday" "$eml" || fail "subject: $(cat "$eml")"
  grep -q "^In-Reply-To: <m1.journey@peer.example>" "$eml" || grep -q "^References:.*<m1.journey@peer.example>" "$eml" ||
    fail "no reference to the mail: $(cat "$eml")"
  grep -q "^To: ann@peer.example" "$eml" || fail "recipient: $(cat "$eml")"
  grep -q "^> Shall we meet for lunch on Friday?" "$eml" || fail "the quote is missing: $(cat "$eml")"
  grep -q "^Friday suits me well." "$eml" || fail "the answer text is missing: $(cat "$eml")"
  grep -q "^Message-ID: <[^@ ]*@example.org>" "$eml" || fail "message id: $(cat "$eml")"
  sed -n 2p "$jdir/smtp/0001.env" | grep -qx "ann@peer.example" || fail "envelope: $(cat "$jdir/smtp/0001.env")"
  sleep 0.5
  answerline 13-sent | grep -qF "!" && fail "the answer is still marked unsent"
  [ -z "$(outbuffer)" ] || [ ! -s "$(outbuffer)" ] || fail "the outgoing buffer stayed: $(outbuffer)"
  grep -rqF "$pop3pass" "$work/debug.txt" "$home/LOG" 2>/dev/null && fail "a log holds the password"
  return 0
}

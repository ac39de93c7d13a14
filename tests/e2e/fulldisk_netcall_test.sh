#!/usr/bin/env bash
# A full disk during a POP3 netcall, on a real terminal (tmux, 80x25), in
# English and in German, on a real small file system: the program directory
# lies on a tmpfs of its own (a private mount namespace; the test is skipped
# where it cannot be mounted). hostile_peer.py serves 300 mails; once the
# fetched batch waits for its import, a filler takes the disk down to a
# little more than the import needs for its copy of the batch, so that the
# import runs out of room (the server's input filter, which the program
# runs on the batch just before its import, does the filling, so that it
# comes before the import however busy the machine is). The screen names
# the full disk in the user's language, says what of the batch is in the
# base and that it is kept, and never shows the database engine's own
# lines; the netcall report cannot be stored and waits. With room again
# (the filler gone) the program ends and starts anew: the error log holds
# the lines, the report is posted at the start, and the next netcall brings
# the 300 mails into the base.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram fulldisknetcall
. "$(dirname "$0")/journey_lib.sh"
# With KEEP set, the scratch directory is kept there whatever way the test ends.
trap 'stoppeers; tm kill-server 2>/dev/null || true; [ -z "${KEEP:-}" ] || cp -r "$work" "$KEEP/"; rm -rf "$work"' EXIT

unshare -rm sh -c "mount -t tmpfs -o size=1m tmpfs '$work'" 2>/dev/null ||
  { echo "no private tmpfs can be mounted here: skipped"; exit 0; }

count=300
# The program in its home on a fresh tmpfs (in a mount namespace of its
# own): the home's files are copied in before and back out after.
cat > "$work/small.sh" <<'EOS'
#!/bin/sh
home=$1 work=$2; shift 2
rm -rf "$work/stage" && cp -a "$home" "$work/stage" || exit 90
mount -t tmpfs -o size=48m tmpfs "$home" || exit 91
cp -a "$work/stage/." "$home/"
# From the flag file "topup" on the disk stays full, and the flag file
# "free" empties it again.
(
  while [ ! -e "$work/free" ]; do
    [ ! -e "$work/topup" ] || cat /dev/zero >> "$home/FILLER2" 2>/dev/null
    sleep 0.02
  done
  rm -f "$home/FILLER" "$home/FILLER2"
) &
"$@"
rc=$?
touch "$work/free"
wait
rm -rf "$work/after" && cp -a "$home" "$work/after"
exit $rc
EOS
chmod +x "$work/small.sh"
# The input filter: the disk is filled up to a third more than the batch
# needs. The fetched files are in the batch by now, and the spool drops
# them before the import: they go first, as their room would be the
# import's.
cat > "$work/fill.sh" <<'EOS'
#!/bin/sh
home=$1 batch=$2
size=$(stat -c %s "$batch") || exit 1
rm -f "$home"/SPOOL/BOX.INC/*.mail
avail=$(df -k --output=avail "$home" | tail -1)
keep=$((avail - size * 4 / 3 / 1024 - 8))
fallocate -l "${keep}k" "$home/FILLER" 2>/dev/null ||
  dd if=/dev/zero of="$home/FILLER" bs=1k count="$keep" 2>/dev/null
exit 0
EOS

# runsmall: the program in $home on its small file system, as runprogram
# runs it (exit code and terminal state behind it).
runsmall() {
  rm -f "$work/free" "$work/topup"
  tm respawn-pane -k -t demo "trap : INT; cd $work; s=\$(stty -g); unshare -rm $work/small.sh $home $work env DUNRIK_HOME=$home DEBUG='*$work/debug.txt' TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $DUNRIK_BIN; echo EXIT=\$?; if [ \"\$(stty -g)\" = \"\$s\" ]; then echo SANE=yes; else echo SANE=no; fi; sleep 600"
}

# noengine: no line of the database engine on the screen.
noengine() { ! pane | grep -qE '<DB>|WriteN|DB Error|interner Fehler'; }

for lang in e d; do
  jdir="$work/$lang"
  mkdir -p "$jdir/box"
  for n in $(seq $count); do
    printf 'From: ann@peer.example\nTo: user@example.org\nSubject: Mail %s\nMessage-ID: <m%s@peer.example>\n\nText %s\n' \
      "$n" "$n" "$n" > "$jdir/box/m$(printf %04d "$n")"
  done
  hostilepop3 good  # nothing to send: the SMTP server is never called
  if [ "$lang" = d ]; then
    w_notice="Testversion"; w_single="Einzeln"; w_singlekey=e; w_board="Netzanrufe"
    w_full="Platte voll"; w_kept="bleibt zum erneuten Einlesen"; w_waits="wird nachgetragen, sobald Platz ist"
    w_none="Keine seiner Nachrichten"; w_some="seiner Nachrichten bleiben"
  else
    w_notice="test version"; w_single="Single"; w_singlekey=s; w_board="Netcalls"
    w_full="Disk full"; w_kept="is kept for another read-in"; w_waits="it is posted once there is room"
    w_none="None of its messages"; w_some="of its messages stay"
  fi
  home="$jdir/home"
  firstrun "$lang"
  setkey "$home/BOX.BFG" Eingangsfilter "sh $work/fill.sh $home \$PUFFER"
  pop3server

  # The call on the small disk: the import runs out of room.
  runsmall
  waitlong "$w_notice"
  tm send-keys -t demo Enter
  gone "$w_notice"
  netcallnow "netcall-$lang"
  waitjoined "$w_kept" 180
  panefile "import-$lang"
  noengine || fail "the database engine wrote over the screen"
  pane | grep -qF "$w_full" || fail "the full disk is not named"
  pane | grep -qF "$w_none" || pane | grep -qF "$w_some" || fail "what stays in the base is not said"
  # The disk stays full: the report cannot be stored either; that is
  # said, and the report waits.
  touch "$work/topup"
  sleep 1
  tm send-keys -t demo Escape
  gonejoined "$w_kept"
  waitjoined "$w_waits"
  noengine || fail "the database engine wrote over the screen"
  panefile "report-$lang"
  tm send-keys -t demo Escape
  gonejoined "$w_waits"
  noengine || fail "the database engine wrote over the screen"
  # Room again; the program ends.
  touch "$work/free"
  sleep 1
  quitprogram
  rm -rf "$home" && mv "$work/after" "$home"
  setkey "$home/BOX.BFG" Eingangsfilter ""
  [ ! -e "$home/ERROR.TXT" ] || fail "a crash report: $(head -20 "$home/ERROR.TXT")"
  grep -qF "$w_full" "$home/LOG/ERRORS.LOG" || fail "the error log lacks the full disk: $(cat "$home/LOG/ERRORS.LOG")"

  # The next start posts the report; the next call brings every mail.
  stoppeers
  hostilepop3 good
  pop3server
  startedin
  waitlong "$w_board"
  netcallnow "again-$lang"
  # The server lets the mails go once they are in the base.
  for i in $(seq 1200); do
    [ "$(ls "$jdir/box" | grep -c '^m')" = 0 ] && break
    sleep 0.1
  done
  [ "$(ls "$jdir/box" | grep -c '^m')" = 0 ] || fail "mails left on the server: $(ls "$jdir/box" | head)"
  waitlong "/user/example.org" 60
  sleep 2
  panefile "again-done-$lang"
  quitprogram
  ls "$home"/NCR-* >/dev/null 2>&1 && fail "a kept report was not posted"
  stoppeers
done
echo "full disk in a POP3 netcall, English and German, then room again: all checks passed"

#!/usr/bin/env bash
# A full disk in the middle of an import from the command line (/ip:), on a
# real terminal (tmux, 80x25), in English, on a real small file system: the
# program directory lies on a tmpfs of its own (a private mount namespace;
# the test is skipped where it cannot be mounted), filled up to a little
# more than the import's check asks for, so that the buffer's copy fits
# and the message base's tables run out of room. The import's box names
# the full disk in English, never the database engine's own lines; after
# Enter the program goes on: a message of the base is read (and marked
# read) on the still-full disk, and the program ends in order (no crash,
# the terminal restored). The error log holds the full disk. With
# room again the next start needs no second start: it reaches the main
# screen, and importing the buffer then files every message.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram fulldiskimport
trap 'tm kill-server 2>/dev/null || true; [ -z "${KEEP:-}" ] || cp -r "$work" "$KEEP/"; rm -rf "$work"' EXIT

unshare -rm sh -c "mount -t tmpfs -o size=1m tmpfs '$work'" 2>/dev/null ||
  { echo "no private tmpfs can be mounted here: skipped"; exit 0; }

count=3000
zbuffer "$work/IMPORT.ZER" "$count" <<'PY'
import sys
from zbuffer import msg, write
for i in range(int(sys.argv[2])):
    msg("/DISK/FULL%d" % (i % 7), "ann@example.org", "Mail %d" % i, "20261205120000", "m%d@example.org" % i,
        "Text %d.\r\n" % i)
write()
PY

# The program in its home on a fresh tmpfs (in a mount namespace of its
# own) whose free room is the buffer's size and a half: the import's check
# passes, the copy of the buffer fits, the tables do not. The home's files
# are copied in before and back out after.
cat > "$work/small.sh" <<'EOS'
#!/bin/sh
home=$1 work=$2 room=$3; shift 3
rm -rf "$work/stage" && cp -a "$home" "$work/stage" || exit 90
mount -t tmpfs -o size=64m tmpfs "$home" || exit 91
cp -a "$work/stage/." "$home/"
avail=$(df -k --output=avail "$home" | tail -1)
fallocate -l "$((avail - room))k" "$home/FILLER" || exit 92
"$@"
rc=$?
rm -f "$home/FILLER"
rm -rf "$work/after" && cp -a "$home" "$work/after"
exit $rc
EOS
chmod +x "$work/small.sh"

noengine() { ! pane | grep -qE '<DB>|I/O-Fehler|interner Fehler|korrigiert|Exception'; }

# A base that holds one message (read in with room) before the big import.
zbuffer "$work/FIRST.ZER" <<'PY'
from zbuffer import msg, write
msg("/DISK/OLD", "bob@example.org", "Old mail", "20261204120000", "old@example.org", "An old message.\r\n")
write()
PY
firststart "$work/FIRST.ZER" "/DISK/OLD"
quitprogram
home="$work/home"
room=$(( $(stat -c %s "$work/IMPORT.ZER") * 3 / 2 / 1024 ))

# The import on the small disk.
tm respawn-pane -k -t demo "trap : INT; cd $work; s=\$(stty -g); unshare -rm $work/small.sh $home $work $room env DUNRIK_HOME=$home DEBUG='*$work/debug.txt' TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $DUNRIK_BIN /nomem /ip:$work/IMPORT.ZER; echo EXIT=\$?; if [ \"\$(stty -g)\" = \"\$s\" ]; then echo SANE=yes; else echo SANE=no; fi; sleep 600"
waitfor "test version"
tm send-keys -t demo Enter
for i in $(seq 600); do
  pane | grep -qF "is kept for another read-in" && break
  pane | grep -qF "SANE=" && break
  sleep 0.1
done
pane | grep -qF "Disk full" || fail "the full disk is not named"
pane | grep -qF "is kept for another read-in" || fail "the buffer is not said to be kept"
noengine || fail "the database engine wrote over the screen"
tm send-keys -t demo Enter
gone "is kept for another read-in"
waitfor "/DISK/OLD"
noengine || fail "the database engine wrote over the screen"
# The program goes on with the base: the old message is read (which marks
# it read in the base) on the still-full disk.
ontoboard "/DISK/OLD"
tm send-keys -t demo Enter
waitfor "Old mail"
tm send-keys -t demo Enter
waitfor "An old message."
tm send-keys -t demo Escape
gone "An old message."
tm send-keys -t demo Escape
waitfor "/DISK/OLD"
noengine || fail "the program did not go on"
quitprogram
noengine || fail "the program did not end in order"
home="$work/after"
[ ! -e "$home/ERROR.TXT" ] || fail "a crash report: $(head -20 "$home/ERROR.TXT")"
grep -qF "Disk full" "$home/LOG/ERRORS.LOG" || fail "the error log lacks the full disk: $(cat "$home/LOG/ERRORS.LOG")"

# Room again: the next start goes straight to the main screen, and the
# buffer, imported then, files every message once.
runprogram "$home" "$DUNRIK_BIN" /ip:$work/IMPORT.ZER
waitfor "test version"
tm send-keys -t demo Enter
waitfor "/DISK/FULL6"
noengine || fail "the next start is not clean"
quitprogram
echo "full disk during an import, the program goes on, the next start clean: all checks passed"

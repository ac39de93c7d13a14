#!/usr/bin/env bash
# A file server's list read from a file whose name a sender chose, on a
# real terminal (tmux, 80x25, English): three UUCP file servers whose list
# converters quote the file names in double quotes, in single quotes and
# not at all; Netcall, File lists, Read file on "l$(touch C7)x.lst",
# "l;touch C8;x.lst" and "l `touch C9` x.lst" reads each list and runs
# nothing of the name. A converter that fails is named in the box with its
# exit code and its last line, and the old list stays.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram fileserverlistnames

firstserverstart
mkdir -p "$home/FILES"
# Edit, Systems, New: a UUCP file server with its converter.
newsystem() {
  newsystemform "$1" UUCP-Fileserver
  tm send-keys -t demo Enter
  tm send-keys -t demo -l "$2"
  tm send-keys -t demo Enter
  gone "File server"
  waitfor "$(echo "$1" | tr a-z A-Z)"
  tm send-keys -t demo o
  gone "Converter"
  sleep 0.3
}
newsystem s1 'cp "$INFILE" "$OUTFILE"'
newsystem s2 "cp '\$INFILE' '\$OUTFILE'"
newsystem s3 'cp $INFILE $OUTFILE'
newsystem s4 'echo "no list in it" >&2; exit 3 $INFILE $OUTFILE'

# readfile FILE DOWNS: Netcall, File lists, Read file on FILE (in FILES)
# for the system DOWNS rows down the system list.
readfile() {
  menupath t "File lists" l "Read file" f "Read a file server's list"
  tm send-keys -t demo C-y
  tm send-keys -t demo -l "$home/FILES/$1"
  tm send-keys -t demo Enter
  waitfor "S4"
  for _ in $(seq "$2"); do tm send-keys -t demo Down; done
  sleep 0.3
  tm send-keys -t demo Enter
}
# listread SYSTEM FILE: the system's list holds FILE's text, and nothing
# of the name ran.
listread() {
  local fl i
  for i in $(seq 100); do
    fl=$(find "$home" -maxdepth 1 -iname "$1.FL" | head -1)
    [ -n "$fl" ] && break
    sleep 0.1
  done
  [ -n "$fl" ] || fail "$1: no list was read from $2"
  [ "$(cat "$fl")" = "the list of $2" ] || fail "$1: the list is not the one of $2: $(cat "$fl")"
  for c in C7 C8 C9; do
    [ -e "$work/$c" ] || [ -e "$home/$c" ] || [ -e "$home/FILES/$c" ] && fail "$2 ran a command: $c"
  done
  return 0
}
n=0
for f in 'l$(touch C7)x.lst' 'l;touch C8;x.lst' 'l `touch C9` x.lst'; do
  printf 'the list of %s\n' "$f" > "$home/FILES/$f"
  readfile "$f" "$n"
  n=$((n + 1))
  listread "S$n" "$f"
  sleep 0.5
  pane | grep -qF "─ Error ─" && fail "$f: an error box"
done

# The failing converter: its box names the exit code and its words.
printf 'old list\n' > "$home/S4.FL"
printf 'the list of a\n' > "$home/FILES/a.lst"
readfile a.lst 3
waitfor "exit code 3: no list in it"
pane | grep -qF "the old list is" || fail "the box does not say the old list is kept"
tm send-keys -t demo Enter
gone "exit code 3"
[ "$(cat "$home/S4.FL")" = "old list" ] || fail "the failed converter replaced the old list"
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "file server list names: a sender's file name is one word to every converter template, and a failing converter is named with its words: all checks passed"

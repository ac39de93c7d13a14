#!/usr/bin/env bash
# Directories typed into the server editor as this system writes them
# (tmux, 80x25), in English and German. The Fido server's sysop topic: an
# absolute input directory in small letters with "/" stays that path; the
# question whether to create it keeps its frame on the screen, and yes
# makes it with the directories above it; a relative output directory
# lies below the program directory, shown with "/" only. Both are stored
# so in the server's file, and nothing is made under a made-up name. An
# RFC/UUCP server's log file without a directory lies in the log
# directory, shown with "/" only.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram sysopdirs

# topics LANG: Edit, Servers, Edit on the only server: its topic menu.
topics() {
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "$(notice "$1")"
  tm send-keys -t demo Enter
  gone "$(notice "$1")"
  servertopics
}
# framed TEXT: the screen row that shows TEXT ends in the right frame of
# its box, inside the 80 columns.
framed() {
  local r
  r=$(pane | grep -F -- "$1" | head -1)
  [ -n "$r" ] || fail "no row with: $1"
  [[ "$r" =~ │\ *$ ]] || fail "the box runs past the screen's edge: $r"
}
# leave: Esc out of the topic menu and the server list, then quit.
leave() {
  tm send-keys -t demo Escape
  sleep 0.5
  tm send-keys -t demo Escape
  sleep 0.5
  quitprogram
}

for lang in e d; do
  if [ "$lang" = d ]; then create="Anlegen"; else create="Create it"; fi
  home="$work/home-$lang"
  mkdir -p "$home"
  firstservertypestart Fido 2:5020/999 "Max Muster" "$lang"
  in="$work/sysop-$lang-inbound-directory/in"
  topics "$lang"
  # The last topic is the sysop mode: switch it on, type the directories.
  tm send-keys -t demo End Enter
  sleep 1
  tm send-keys -t demo Space Down
  tm send-keys -t demo -l "$in"
  tm send-keys -t demo Down
  waitfor "$create"
  framed "$create"
  tm send-keys -t demo Enter
  gone "$create"
  [ -d "$in" ] || fail "$lang: $in was not made"
  tm send-keys -t demo -l "out"
  tm send-keys -t demo Down
  waitfor "$create"
  framed "$create"
  pane | grep -qF "$home/out/" || fail "$lang: the relative directory is not shown below the program directory"
  tm send-keys -t demo Enter
  gone "$create"
  for i in 1 2 3 4; do tm send-keys -t demo Enter; done
  sleep 1
  leave
  bfg=$(find "$home" -maxdepth 1 -iname '*.bfg' | head -1)
  grep -qF "SysopInfile=$in/" "$bfg" || fail "$lang: input directory stored as $(grep -i sysopinfile "$bfg")"
  grep -qF "SysopOutfile=$home/out/" "$bfg" || fail "$lang: output directory stored as $(grep -i sysopoutfile "$bfg")"
  [ -d "$home/out" ] || fail "$lang: the output directory was not made"
  ls "$home" | grep -qi '^tmp' && fail "$lang: a directory under a made-up name: $(ls "$home")"
  grep -iE '^sysop(in|out)file=' "$bfg" | grep -qF '\' && fail "$lang: a backslash in a stored directory"

  # An RFC/UUCP server: Misc, the log file "umail.log".
  home="$work/uucp-$lang"
  mkdir -p "$home"
  firstservertypestart RFC/UUCP uucpbox "max@example.org" "$lang"
  topics "$lang"
  # Misc is the topic before the last; its second field the log file.
  tm send-keys -t demo End Up Enter
  sleep 1
  tm send-keys -t demo Down
  tm send-keys -t demo -l "umail.log"
  tm send-keys -t demo Down
  sleep 0.5
  pane | grep -F "$home/" | grep -qF '\' && fail "$lang: the log file field shows a backslash"
  # Through the other 17 fields; Enter on the last ends the form.
  for i in $(seq 17); do tm send-keys -t demo Enter; done
  sleep 1
  leave
  bfg=$(find "$home" -maxdepth 1 -iname '*.bfg' | head -1)
  grep -i '^logfile=' "$bfg" | grep -q '/LOG/umail.log' || fail "$lang: log file stored as $(grep -i '^logfile' "$bfg")"
done
echo "directories in the server editor as this system writes them, in English and German: all checks passed"

#!/usr/bin/env bash
# The editor's window on a real terminal: tmux at 80x25 shows a text file
# read-only with a long paragraph wrapped at the margin, a soft-broken one
# joined, the paragraph-end marks and the status line; End shows the last
# page with the end-of-text mark and the line number of the first row.
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo editor

{
  printf 'Hallo,\r\n\r\n'
  printf '> Ein zitierter Absatz, der mit weichen Umbr\x81chen gespeichert wurde,  \r\n'
  printf '> und hier weitergeht.\r\n\r\n'
  printf 'Ein langer Absatz ohne Umbruch, der am rechten Rand von vierzig Zeichen in mehrere Zeilen umbrochen wird.\r\n'
  for i in $(seq 1 300); do printf 'Zeile %d\r\n' "$i"; done
  printf 'Das Ende.\r\n'
} >"$work/BRIEF.TXT"

row() { tm capture-pane -p -t demo | sed -n "${1}p"; }
expectrow() {
  local n=$1 want=$2 got
  got=$(row "$n")
  [ "$got" = "$want" ] || { echo "row $n: '$got', wanted '$want'"; tm capture-pane -p -t demo; exit 1; }
}

tm respawn-pane -k -t demo "cd $work && env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $demo $work/BRIEF.TXT 40; echo EXIT=\$?; sleep 600"
waitfor "Zeile 1"
row 1 | grep -qE '^ Ze 1 +Sp 1 +.*BRIEF\.TXT *$' || { echo "status line: $(row 1)"; exit 1; }
expectrow 2 "Hallo,·"
expectrow 3 ""
expectrow 4 "> Ein zitierter Absatz, der mit weichen"
expectrow 5 "Umbrüchen gespeichert wurde, > und hier"
expectrow 6 "weitergeht.·"
expectrow 8 "Ein langer Absatz ohne Umbruch, der am"
expectrow 9 "rechten Rand von vierzig Zeichen in"
expectrow 10 "mehrere Zeilen umbrochen wird.·"
expectrow 11 "Zeile 1·"

# 311 display lines: the file's last line end gives an empty last paragraph.
tm send-keys -t demo End
waitfor "Das Ende."
expectrow 24 "Das Ende.·"
expectrow 25 ""
row 1 | grep -qE '^ Ze 288 ' || { echo "status line at the end: $(row 1)"; exit 1; }
tm send-keys -t demo PgDn
waitfor "♦"
expectrow 2 ""
expectrow 3 "♦"
row 1 | grep -qE '^ Ze 311 ' || { echo "status line: $(row 1)"; exit 1; }
tm send-keys -t demo Home
waitfor "Hallo,"
tm send-keys -t demo PgDn
waitfor "Zeile 16·"
expectrow 2 "Zeile 15·"

tm send-keys -t demo Escape
waitfor "EXIT=0"
tm capture-pane -p -t demo | grep -qF "lines above: 23" || { tm capture-pane -p -t demo; exit 1; }
echo "editor demo: all checks passed"

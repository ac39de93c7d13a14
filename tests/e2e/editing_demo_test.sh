#!/usr/bin/env bash
# Editing on a real terminal: tmux at 80x25 runs the editor's loop over a
# small text. ^S, ^Q and ^Z reach the editor (flow control and the suspend
# key are off while it runs), the terminal's Backspace (DEL), ^H and Delete
# delete, Shift+Right marks a block that ^K Y then deletes, and Esc asks
# whether to save. Afterwards the terminal has flow control and signals
# back.
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo editing

{
  printf 'abcdef\r\n'
  for i in $(seq 1 40); do printf 'Zeile %d\r\n' "$i"; done
} >"$work/TEXT.TXT"

row() { tm capture-pane -p -t demo | sed -n "${1}p"; }
expectrow() {
  local n=$1 want=$2 got i
  for i in $(seq 50); do
    got=$(row "$n")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  echo "row $n: '$got', wanted '$want'"; tm capture-pane -p -t demo; exit 1
}

tm respawn-pane -k -t demo "cd $work && stty ixon isig && env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $demo $work/TEXT.TXT 40; echo EXIT=\$?; stty -a > $work/after; sleep 600"
waitfor "Zeile 1"
expectrow 2 "abcdef·"
# While it runs, flow control and the signal keys are off.
during=$(stty -a -F "$(tm display -p -t demo '#{pane_tty}')")
grep -qE '(^| )-ixon( |$)' <<<"$during" || { echo "ixon on while editing: $during"; exit 1; }
grep -qE '(^| )-isig( |$)' <<<"$during" || { echo "isig on while editing: $during"; exit 1; }

# ^Q D to the line end, ^S one left: X goes in before the f.
tm send-keys -t demo C-q d C-s X
expectrow 2 "abcdeXf·"
# ^D right, then the terminal's Backspace (DEL) and ^H each delete left.
tm send-keys -t demo C-d BSpace
expectrow 2 "abcdeX·"
tm send-keys -t demo C-h
expectrow 2 "abcde·"
# Home, then Delete takes the character under the cursor.
tm send-keys -t demo Home DC
expectrow 2 "bcde·"
# Shift+Right three times marks "bcd"; ^K Y deletes it.
tm send-keys -t demo S-Right S-Right S-Right C-k y
expectrow 2 "e·"
# ^Z scrolls the text up a line (the editor keeps running).
tm send-keys -t demo C-z
expectrow 2 "Zeile 1·"
# Esc on a changed text asks; n leaves without saving.
tm send-keys -t demo Escape
waitfor "Text speichern"
tm send-keys -t demo n
waitfor "EXIT=0"
tm capture-pane -p -t demo | grep -qF "token 124 modified 1" || { tm capture-pane -p -t demo; exit 1; }
for i in $(seq 50); do [ -s "$work/after" ] && break; sleep 0.1; done
grep -qE '(^| )ixon( |$)' "$work/after" || { echo "ixon not restored:"; cat "$work/after"; exit 1; }
grep -qE '(^| )isig( |$)' "$work/after" || { echo "isig not restored:"; cat "$work/after"; exit 1; }
grep -q '^abcdef' "$work/TEXT.TXT" || { echo "the text was saved"; exit 1; }

# Reformatting and replacing on screen: ^B joins the quoted lines under one
# prefix; ^Q A asks on the status line for each match, J replaces, N leaves.
printf '> eins zwei drei\r\n> vier fuenf\r\n> sechs\r\n\r\nEnde hier Ende\r\n' >"$work/QUOTE.TXT"
tm respawn-pane -k -t demo "cd $work && env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 EDITDEMO_FIND=Ende EDITDEMO_REPLACE=Schluss $demo $work/QUOTE.TXT 40; echo EXIT=\$?; sleep 600"
waitfor "eins zwei"
expectrow 3 "> vier fuenf·"
tm send-keys -t demo C-b
expectrow 2 "> eins zwei drei vier fuenf sechs·"
expectrow 3 ""
expectrow 4 "Ende hier Ende·"
tm send-keys -t demo C-q a
waitfor "Text ersetzen (Ja/Nein/Alle/Esc)"
tm send-keys -t demo j
expectrow 4 "Schluss hier Ende·"
waitfor "Text ersetzen (Ja/Nein/Alle/Esc)"
tm send-keys -t demo n
expectrow 4 "Schluss hier Ende·"
tm send-keys -t demo Escape
waitfor "Text speichern"
tm send-keys -t demo n
waitfor "EXIT=0"
echo "editing demo: all checks passed"

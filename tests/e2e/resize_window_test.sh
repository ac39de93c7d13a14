#!/usr/bin/env bash
# The program follows the terminal's size (tmux, UTF-8): started in a
# 132x43 terminal it shows 132x43 at once; a size change while a list is
# open leaves the open screen whole (no clock or key line drawn for the new
# width into it) and builds the screen at the new size once the list is
# closed, growing as shrinking.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram resize
row() { pane | sed -n "$1p"; }
bar() { printf "$1%.0s" $(seq "$2"); }
# size COLS LINES: the screen is built at COLS x LINES (key bar in the last
# row, both separators the full width, the view's key line on row 2 only).
size() {
  local i
  for i in $(seq 100); do
    [ "$(row $(($2 - 1)))" = "$(bar ▄ "$1")" ] && break
    sleep 0.1
  done
  [ "$(row 3)" = "$(bar ▀ "$1")" ] || { echo "$1x$2: upper separator"; pane; exit 1; }
  [ "$(row $(($2 - 1)))" = "$(bar ▄ "$1")" ] || { echo "$1x$2: lower separator"; pane; exit 1; }
  row "$2" | grep -q "^F1" || { echo "$1x$2: no key bar in the last row"; pane; exit 1; }
  row 2 | grep -q "Tab / Quit$" || { echo "$1x$2: key line"; pane; exit 1; }
}

home="$work/home"
mkdir -p "$home"
printf 'TAMRIX-E.RES\r\n' > "$home/tamrix.rsp"
tm resize-window -t demo -x 132 -y 43
runprogram "$home" "$DUNRIK_BIN"
firstserver
waitfor "test version"
tm send-keys -t demo Enter
gone "test version"
size 132 43

# serverlist: Edit, Servers open the server list.
serverlist() {
  tm send-keys -t demo F10 e
  waitfor "Servers"
  tm send-keys -t demo s
  waitfor "Net type"
}
for to in "80 25" "132 43" "100 30"; do
  set -- $to
  serverlist
  before=$(pane)
  tm resize-window -t demo -x "$1" -y "$2"
  sleep 1
  # The list stays as it was drawn; nothing of the new size is drawn into it.
  now=$(pane)
  if [ "$1" -ge "$(echo "$before" | head -1 | wc -L)" ]; then
    diff <(echo "$before" | sed 's/[0-9][0-9][: ][0-9][0-9]$//;s/ *$//') \
         <(echo "$now" | head -"$(echo "$before" | wc -l)" | sed 's/[0-9][0-9][: ][0-9][0-9]$//;s/ *$//') \
      || { echo "the open list changed with the size ($1x$2)"; exit 1; }
  fi
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Escape
  gone "Net type"
  size "$1" "$2"
  pane | grep -q "┌\|└" && { echo "a box left over after $1x$2"; pane; exit 1; }
done
quitprogram
echo "the screen follows the terminal's size at start and after a change with a list open: all checks passed"

#!/usr/bin/env bash
# The application screen on a real terminal (tmux, UTF-8) as its size
# changes: built anew at a larger size, a notice while smaller than 80x25,
# back when large enough. The Templates pull-down fits above the key bar on
# 25 lines, every entry showing and reachable; the Help menu opens its
# pages (keys, last page) in the help box. The key bar's hot keys and the
# help box take their colours from DUNRIK.COL.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram screen
row() { pane | sed -n "$1p"; }

home="$work/home"
mkdir -p "$home"
printf 'TAMRIX-E.RES\r\n' > "$home/tamrix.rsp"
# Hot keys bright red on black, the help box white on red.
printf 'hotkeys=$04 $0C\r\nhilfe=$4F $4E $4A $2F\r\n' > "$home/DUNRIK.COL"
colours() { tm capture-pane -e -p -t demo; }
sgr() { grep -qE $'\e\\[([0-9]+;)*'"$1"'(;[0-9]+)*m'; }  # an SGR sequence setting $1
runprogram "$home" "$DUNRIK_BIN"
firstserver
waitfor "test version"
tm send-keys -t demo Enter
gone "test version"

colours | sed -n 25p | sgr 91 || { echo "key bar: hot keys not in the colour file's colour"; colours | sed -n 25p | cat -v; exit 1; }

# Larger: the screen is built at the new size.
tm resize-window -t demo -x 100 -y 30
for i in $(seq 50); do row 30 | grep -q "^F1" && break; sleep 0.1; done
row 30 | grep -q "^F1" || { echo "100x30: no key bar in row 30"; pane; exit 1; }
[ "$(row 29)" = "$(printf '▄%.0s' $(seq 100))" ] || { echo "100x30: lower separator"; pane; exit 1; }

# Smaller than 80x25: a notice in place of the screen; keys wait.
tm resize-window -t demo -x 70 -y 20
waitfor "too small"
tm send-keys -t demo F10
sleep 0.3
tm resize-window -t demo -x 80 -y 25
for i in $(seq 50); do row 25 | grep -q "^F1" && break; sleep 0.1; done
row 25 | grep -q "^F1" || { echo "80x25 again: no key bar"; pane; exit 1; }
pane | grep -q "too small" && { echo "notice left on the screen"; pane; exit 1; }
[ "$(row 24)" = "$(printf '▄%.0s' $(seq 80))" ] || { echo "80x25 again: lower separator"; pane; exit 1; }
pane | grep -q "┌" && { echo "a key typed while too small opened a menu"; pane; exit 1; }

# Config, Templates: 15 entries on 25 lines, above the key bar.
tm send-keys -t demo F10 c
waitfor "Templates"
tm send-keys -t demo t
waitfor "Other file"
for e in "Header" "PM header" "Return receipt" "Cancel" "Other file"; do
  pane | grep -qF "$e" || { echo "Templates: $e not shown"; pane; exit 1; }
done
row 25 | grep -q "^F1" || { echo "Templates: the key bar is covered"; pane; exit 1; }
tm send-keys -t demo Escape; sleep 0.3
tm send-keys -t demo Escape; sleep 0.3
tm send-keys -t demo Escape; sleep 0.3
gone "Other file"

# Help, Keys: page 2 in the help box; Help, Last page shows it again.
helpentry() {  # helpentry KEY: the entry of the Help menu; the page 2 text shows
  tm send-keys -t demo F10 h
  waitfor "About Dunrik"
  tm send-keys -t demo "$1"
  waitfor "whatever view or dialog"
}
helpentry y
colours | grep -F "whatever view or dialog" | sgr 41 || { echo "help box: not in the colour file's colour"; colours | cat -v; exit 1; }
tm send-keys -t demo Escape
gone "whatever view or dialog"
# The Help menu comes back after its pages: Esc closes it and the bar.
closemenu() { tm send-keys -t demo Escape; sleep 0.3; tm send-keys -t demo Escape; sleep 0.3; gone "About Dunrik"; }
closemenu
helpentry l
tm send-keys -t demo Escape
gone "whatever view or dialog"
closemenu

tm send-keys -t demo F10 d
waitfor "Info"
tm send-keys -t demo q
waitfor "SANE="
pane | grep -q "EXIT=0" || { echo "exit code"; pane; exit 1; }
pane | grep -q "SANE=yes" || { echo "terminal not restored"; pane; exit 1; }
echo "resize, small terminal, tall pull-down and help entries: all checks passed"

#!/usr/bin/env bash
# The first server, on a real terminal (tmux, 80x25, UTF-8): a first start
# on an empty program directory asks the language, then the first server;
# Esc does not skip it, an invalid address is refused (error box, a fresh
# dialog), a mail address creates the server, its private parameter file
# and the default server. With the own address shown ("ShowUsername") the
# separator line under the menus names it. The second start goes straight
# to the main window (the board list).
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram firstserver
type_line() { tm send-keys -t demo -l "$1"; tm send-keys -t demo Enter; }
quit() {
  tm send-keys -t demo F10 Down
  waitfor "Info"
  tm send-keys -t demo q
  waitfor "SANE="
  pane | grep -q "EXIT=0" || { echo "exit code"; pane; exit 1; }
}

# An empty program directory: the language, then the first server.
home="$work/home"
runprogram "$home" "$DUNRIK_BIN"
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo e
waitfor "No server is configured yet"
pane | grep -q "RFC/Client" || { echo "net type not preset"; pane; exit 1; }
# Esc cannot skip it: the empty server name is refused.
tm send-keys -t demo Escape
waitfor "Please enter the server's name."
tm send-keys -t demo Enter
gone "Please enter the server's name."
type_line "MyISP"
# Not a mail address: error 908, then the dialog again with empty fields.
type_line "karl"
waitfor "Invalid mail address"
tm send-keys -t demo Enter
waitfor "No server is configured yet"
pane | grep -q "MyISP" && { echo "the fresh dialog kept the old name"; pane; exit 1; }
tm send-keys -t demo Enter
type_line "MyISP"
type_line "karl@mail.example.org"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "No board has messages"
[ -f "$home/MYISP.BFG" ] || { echo "no parameter file"; ls "$home"; exit 1; }
[ "$(stat -c %a "$home/MYISP.BFG")" = 600 ] || { echo "parameter file not private"; exit 1; }
grep -q "^Username=karl" "$home/MYISP.BFG" || { echo "parameter file: no user"; cat "$home/MYISP.BFG"; exit 1; }
tr -d '\r' < "$home/DUNRIK2.CFG" | grep -qx "DefaultBox=MyISP" || { echo "no default server"; cat "$home/DUNRIK2.CFG"; exit 1; }
quit

# The second start: no language question, no first server, the board list.
runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
pane | grep -q "No server is configured yet" && { echo "asked for a server again"; pane; exit 1; }
tm send-keys -t demo Enter
waitfor "No board has messages"
pane | grep -q "No server is configured yet" && { echo "asked for a server again"; pane; exit 1; }
quit

# With the own address shown, the separator line under the menus names it
# once the server is given.
home="$work/home-shown"
mkdir -p "$home"
printf 'ShowUsername=J\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
runprogram "$home" "$DUNRIK_BIN"
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo e
waitfor "No server is configured yet"
tm send-keys -t demo Enter
type_line "Provider"
type_line "maja@news.example.org"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "No board has messages"
pane | sed -n 3p | grep -qF " maja@news.example.org " || { echo "address not in the separator line"; pane; exit 1; }
quit
echo "first server: language, dialog, refusals, files, second start and address line: all checks passed"

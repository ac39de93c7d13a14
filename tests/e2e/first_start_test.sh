#!/usr/bin/env bash
# The program before its screen exists, on a real terminal (tmux, 80x25,
# UTF-8): Enter at the first start's language question takes the default;
# Ctrl-C there ends the program with the terminal as it was; "/h" pages its
# help text with a real key, recoded for the terminal, and ends with exit
# code 0; and a build moved elsewhere after its first start still starts in
# the language chosen then, without asking.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram first
start() { runprogram "$@"; }
quitmenu() {  # leaves the application screen through the menu
  local info=$1 key=$2
  tm send-keys -t demo F10 Down
  waitfor "$info"
  tm send-keys -t demo "$key"
  waitfor "SANE="
}

# Enter at the question: the default language (the first file, German).
start "$work/home-enter" "$DUNRIK_BIN"
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo Enter
firstserver
waitfor "Testversion"
[ "$(cat "$work/home-enter/tamrix.rsp" | tr -d '\r')" = "TAMRIX-D.RES" ] || { echo "choice: $(cat "$work/home-enter/tamrix.rsp")"; exit 1; }
tm send-keys -t demo Enter
sleep 0.5
quitmenu Info e
pane | grep -q "EXIT=0" || { echo "Enter: exit code"; pane; exit 1; }

# Ctrl-C at the question: the program ends, the terminal is as it was.
start "$work/home-break" "$DUNRIK_BIN"
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo C-c
waitfor "SANE="
pane | grep -q "SANE=yes" || { echo "Ctrl-C: terminal left in raw mode"; pane; exit 1; }

# /h: the help text in pages, a key for the next page, exit code 0, no
# error report; "für" shows as UTF-8, not as a code page 437 byte.
start "$work/home-enter" "$DUNRIK_BIN" /h
waitfor "weiter mit einer Taste"
pane | grep -qF "Schalter für externe Programme" || { echo "/h: text not recoded"; pane; exit 1; }
for i in $(seq 10); do
  pane | grep -q "SANE=" && break
  tm send-keys -t demo x
  sleep 0.5
done
waitfor "SANE="
pane | grep -q "EXIT=0" || { echo "/h: exit code"; pane; exit 1; }
pane | grep -q "SANE=yes" || { echo "/h: terminal not restored"; pane; exit 1; }
pane | grep -qF "AUTOEXEC" || { echo "/h: the last page is missing"; pane; exit 1; }
[ ! -f "$work/home-enter/ERROR.TXT" ] || { echo "/h: ERROR.TXT written"; exit 1; }

# A build started once, then moved: the next start finds its resources
# beside the binary in its new place and keeps the English chosen before.
mkdir "$work/build-1"
cp "$DUNRIK_BIN" "$DUNRIK_BINARY_DIR"/TAMRIX-?.RES "$DUNRIK_BINARY_DIR"/TAMRIX-?.HLP "$work/build-1/"
start "$work/home-moved" "$work/build-1/dunrik"
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo e
firstserver
waitfor "test version"
tm send-keys -t demo Enter
sleep 0.5
quitmenu Info q
pane | grep -q "EXIT=0" || { echo "first build: exit code"; pane; exit 1; }
mv "$work/build-1" "$work/build-2"
start "$work/home-moved" "$work/build-2/dunrik"
waitfor "test version"
pane | grep -qF "<D>eutsch" && { echo "moved build: asked again"; pane; exit 1; }
tm send-keys -t demo Enter
sleep 0.5
quitmenu Info q
pane | grep -q "EXIT=0" || { echo "moved build: exit code"; pane; exit 1; }
echo "first start, break, help text and moved build: all checks passed"

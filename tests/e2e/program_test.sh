#!/usr/bin/env bash
# The program on a real terminal (tmux, 80x25, UTF-8), on a fresh program
# directory, in German and in English: it asks the language when it can,
# starts, shows the beta notice and then the application screen (menu bar
# and clock in row 1, separators in row 3 and above the last row, the
# function-key bar in row 25), opens a menu, and quits through the menu
# with exit code 0 and the terminal as it was. No screen shows a missing
# text. Then the message table vanishes while the program runs: a command
# that writes to it ends with an error box and the board list goes on;
# the tables taken up again after the shell (F9, outside any command)
# raise the exception to the start-up, and the program writes ERROR.TXT,
# exits 217 and leaves the terminal sane.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram program
bin=$DUNRIK_BIN

screens="$work/screens.txt"
: > "$screens"
pane() { tm capture-pane -p -t demo > "$work/last.txt"; cat "$work/last.txt" >> "$screens"; cat "$work/last.txt"; }

start() {
  local home=$1
  tm respawn-pane -k -t demo "cd $work; s=\$(stty -g); env DUNRIK_HOME=$home DEBUG='*$work/debug.txt' TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $bin; echo EXIT=\$?; if [ \"\$(stty -g)\" = \"\$s\" ]; then echo SANE=yes; else echo SANE=no; fi; sleep 600"
}

# The layout of the application screen at 80x25.
checklayout() {
  tm capture-pane -p -t demo > "$work/pane.txt"
  python3 - "$work/pane.txt" <<'PY'
import re, sys
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")
fail = []
if not rows[0].startswith("  Dunrik  "): fail.append(f"menu bar: {rows[0]!r}")
if not re.search(r"\d\d[: ]\d\d\s*$", rows[0]): fail.append(f"no clock: {rows[0]!r}")
if rows[2] != "▀" * 80: fail.append(f"upper separator: {rows[2]!r}")
if rows[23] != "▄" * 80: fail.append(f"lower separator: {rows[23]!r}")
if not rows[24].startswith("F1"): fail.append(f"function-key bar: {rows[24]!r}")
if fail:
    print("\n".join(fail)); sys.exit(1)
PY
}

run() {
  local lang=$1 letter=$2 beta=$3 info=$4 quitkey=$5
  local home="$work/home-$lang"
  start "$home"
  # The language question of a first start.
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "$letter"
  firstserver
  waitfor "$beta"
  tm send-keys -t demo Enter
  # The beta notice is gone and the screen stands.
  for i in $(seq 50); do pane | grep -qF "$beta" || break; sleep 0.1; done
  checklayout
  # The first menu opens under its entry; Esc closes it.
  tm send-keys -t demo F10 Down
  waitfor "$info"
  pane | sed -n '2p' | grep -q "^.┌" || { echo "pull-down not under the first entry"; pane; exit 1; }
  # Each Esc alone, so that it is not read as the Alt prefix of the next key.
  tm send-keys -t demo Escape; sleep 0.3
  tm send-keys -t demo Escape; sleep 0.3
  # Quit through the menu.
  tm send-keys -t demo F10 Down
  waitfor "$info"
  tm send-keys -t demo "$quitkey"
  waitfor "SANE="
  pane | grep -q "EXIT=0" || { echo "$lang: exit code"; pane; exit 1; }
  pane | grep -q "SANE=yes" || { echo "$lang: terminal not restored"; pane; exit 1; }
  [ -f "$home/MSGS.DB1" ] || { echo "$lang: no message base in $home"; exit 1; }
}

run de d "Testversion" "Info" e
run en e "test version" "Info" q

if grep -q "fehlt:" "$screens"; then
  echo "a screen shows a missing text:"; grep "fehlt:" "$screens" | sort -u; exit 1
fi

# The crash: the message table goes away under the running program; the
# password dialog writes to it (Config, Options, Password).
home="$work/home-de"
start "$home"
waitfor "Testversion"
tm send-keys -t demo Enter
for i in $(seq 50); do pane | grep -qF "Testversion" || break; sleep 0.1; done
mv "$home/MSGS.DB1" "$home/MSGS.GONE"
tm send-keys -t demo F10 c
waitfor "Optionen"
tm send-keys -t demo o
waitfor "Passwort"
tm send-keys -t demo p
sleep 0.3
tm send-keys -t demo Enter   # the information box
sleep 0.3
tm send-keys -t demo Enter   # which password: the main one
sleep 0.3
tm send-keys -t demo x Enter # the new password
sleep 0.3
tm send-keys -t demo x Enter # and again
# The command ends with its error; the program goes on.
waitfor "I/O-Fehler"
tm send-keys -t demo Enter
for i in $(seq 50); do pane | grep -qF "I/O-Fehler" || break; sleep 0.1; done
pane | grep -qF "I/O-Fehler" && { echo "the error box stays"; pane; exit 1; }
[ -f "$home/ERROR.TXT" ] && { echo "a command's error wrote ERROR.TXT"; exit 1; }
# The shell's end takes the tables up again: MSGS.DB1 is missing.
tm send-keys -t demo F9
sleep 1
tm send-keys -t demo "exit" Enter
waitfor "SANE="
pane | grep -q "EXIT=217" || { echo "crash: exit code"; pane; exit 1; }
pane | grep -q "SANE=yes" || { echo "crash: terminal not restored"; pane; exit 1; }
pane | grep -q "Fehler: <interner Fehler>" || { echo "crash: no exit handler line"; pane; exit 1; }
[ -f "$home/ERROR.TXT" ] || { echo "crash: no ERROR.TXT"; ls "$home"; exit 1; }
[ "$(stat -c %a "$home/ERROR.TXT")" = 600 ] || { echo "crash: ERROR.TXT not 0600"; exit 1; }
head -1 "$home/ERROR.TXT" | grep -q "^Last debug logs recorded before crash with " || { echo "crash: header"; exit 1; }
grep -q "DbIoError" "$home/ERROR.TXT" || { echo "crash: the exception is not in the report"; tail -3 "$home/ERROR.TXT"; exit 1; }
echo "program start, menus, quit and crash: all checks passed"

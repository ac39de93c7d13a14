#!/usr/bin/env bash
# The program killed (SIGKILL) while a new board message is written and
# just after Send, on a real terminal (tmux, UTF-8, 80x25, English): in
# the send dialog, and at once and 50 ms after "S". After the next start every
# message is queued once or its text is the last message (LASTMSG in the
# temporary directory), never neither, and the start texts and temporary
# files the killed run left are gone.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram killsend

greetingfixture "$work/FIX.ZER"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"

killprogram() {
  local panepid pid
  panepid=$(tm display -p -t demo '#{pane_pid}')
  pid=$(pgrep -P "$panepid" | head -1)
  [ -n "$pid" ] || fail "no program process"
  kill -9 "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  fail "the program outlived its kill"
}
restart() {
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "test version"
  tm send-keys -t demo Enter
  waitfor "/DUNRIK/TALK"
}
# check N: message N is queued once, or its text is the last message.
check() {
  local queued
  queued=$(grep -ac "^BET: Kill $1"$'\r' "$home/BOX.PP" 2>/dev/null || true)
  [ "${queued:-0}" -le 1 ] || fail "message $1 is queued $queued times"
  if [ "${queued:-0}" = 0 ]; then
    printf 'Text %s.\r\n' "$1" | cmp -s - "$home/TEMP/LASTMSG" ||
      fail "message $1 is neither queued nor the last message: $(cat -A "$home/TEMP/LASTMSG" 2>&1)"
  fi
  left=$(find "$home" "$home/TEMP" -maxdepth 1 -type f \( -iname 'NEW????.TMP' -o -iname '[0-9][0-9][0-9][0-9].tmp' \))
  [ -z "$left" ] || fail "left over after the start: $left"
}

n=0
for delay in dialog 0 0.05; do
  n=$((n + 1))
  rm -f "$home/TEMP/LASTMSG"
  ontoboard "/DUNRIK/TALK"
  writetodialog "Board message" "Kill $n" "Text $n."
  if [ "$delay" != dialog ]; then
    tm send-keys -t demo S
    sleep "$delay"
  fi
  killprogram
  restart
  check "$n"
done
quitprogram
echo "a kill while a message is written or sent leaves it queued or as the last message: all checks passed"

#!/usr/bin/env bash
# The browser on a real terminal (tmux, UTF-8), at 80x25 and 132x43 (the
# terminal grows while the board list is shown), in German and in
# English: a fresh program directory imports a generated
# buffer through the start option "/ip:" (the program directory becomes
# the current one: the name is given with its path) and opens on the
# board list; Tab shows the user list and goes back; Enter opens a board;
# End, Home, PgDn and PgUp page its messages; Esc goes back to the board
# list; Q quits with exit code 0 and the terminal as it was. No screen
# shows a missing text.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram browser
screens="$work/screens.txt"
: > "$screens"
shot() { pane > "$work/last.txt"; cat "$work/last.txt" >> "$screens"; }
has() { shot; grep -qF -- "$1" "$work/last.txt" || { echo "$2: not shown: $1"; cat "$work/last.txt"; exit 1; }; }
hasnot() { shot; ! grep -qF -- "$1" "$work/last.txt" || { echo "$2: still shown: $1"; cat "$work/last.txt"; exit 1; }; }
# The first list line of a message view: screen row 5.
toprow() { shot; sed -n 5p "$work/last.txt"; }

# 60 messages in one board, a few in others, two private mails.
zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n in range(1, 61):
    msg("/DUNRIK/TALK", f"user{n}@example.org", f"Talk {n:02d}", f"202612{1 + n // 24:02d}{n % 24:02d}0000", f"t{n}@example.org")
msg("/DUNRIK/TALK", "cross@example.org", "Cross", "20261208120000", "x1@example.org")
msg("/NET/RFC", "news@example.com", "Question", "20261205120000", "q1@example.com")
msg("/NET/FIDO", "fido@example.net", "Echo", "20261207120000", "f1@example.net")
msg("point@dunrik.test", "maja@example.org", "Mail", "20261203120000", "m1@example.org")
write()
PY

run() {
  local lang=$1 letter=$2 beta=$3 w=$4 h=$5 page=$6
  local what="$lang ${w}x$h" home="$work/home-$lang-$w"
  tm resize-window -t demo -x 80 -y 25
  # Messages count as new since 2020 (the read mode of a first start shows
  # the boards with messages since then).
  mkdir -p "$home"
  printf '2001010000\r\n' > "$home/NEUES.DAT"
  runprogram "$home" "$DUNRIK_BIN" "/ip:$work/FIX.ZER"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "$letter"
  firstserver
  waitfor "$beta"
  tm send-keys -t demo Enter
  waitfor "/DUNRIK/TALK"
  if [ "$w" != 80 ]; then
    # The terminal grows: the main screen and the list take its size.
    tm resize-window -t demo -x "$w" -y "$h"
    for i in $(seq 50); do
      [ "$(pane | sed -n "${h}p" | cut -c1-2)" = "F1" ] && break
      sleep 0.1
    done
    waitfor "/DUNRIK/TALK"
    [ "$(pane | sed -n "${h}p" | cut -c1-2)" = "F1" ] || { echo "$what: the key bar is not in row $h"; pane; exit 1; }
    # The key help ends at the right edge ("Tab / Quit" in the last columns).
    [ "$(pane | sed -n 2p | sed 's/ *$//' | wc -m)" -gt $((w - 5)) ] || { echo "$what: key help not $w wide"; pane; exit 1; }
  fi
  has "/NET/RFC" "$what: board list"
  # The quit key in the language's word: "Tab / Quit", "Tab / Q=Ende".
  if [ "$lang" = de ]; then has "Tab / Q=Ende" "$what: board list keys"; else has "Tab / Quit" "$what: board list keys"; fi
  # The user list and back.
  tm send-keys -t demo Tab
  waitfor "maja@example.org"
  tm send-keys -t demo Tab
  gone "maja@example.org"
  has "/DUNRIK/TALK" "$what: back on the board list"
  # The boards in the order of their names: the private-mail board of
  # the two mails first, then TALK with 61 messages, pages of $page.
  tm send-keys -t demo Down Enter
  waitfor "Talk 01"
  toprow | grep -q "Talk 01" || { echo "$what: first line"; cat "$work/last.txt"; exit 1; }
  tm send-keys -t demo End
  waitfor "Cross"
  hasnot "Talk 01" "$what: End"
  tm send-keys -t demo Home
  waitfor "Talk 01"
  hasnot "Cross" "$what: Home"
  tm send-keys -t demo PgDn
  waitfor "Talk $page"
  sleep 0.3
  toprow | grep -q "Talk $page" || { echo "$what: PgDn keeps the last line on top"; cat "$work/last.txt"; exit 1; }
  tm send-keys -t demo PgUp
  sleep 0.3
  toprow | grep -q "Talk 01" || { echo "$what: PgUp"; cat "$work/last.txt"; exit 1; }
  # Esc goes back to the board list, q quits.
  tm send-keys -t demo Escape
  waitfor "/NET/RFC"
  hasnot "Talk 01" "$what: Esc"
  tm send-keys -t demo q
  sleep 0.5
  # The quit question, when it is asked, takes its default.
  pane | grep -q "SANE=" || tm send-keys -t demo Enter
  waitfor "SANE="
  pane | grep -q "EXIT=0" || { echo "$what: exit code"; pane; exit 1; }
  pane | grep -q "SANE=yes" || { echo "$what: terminal not restored"; pane; exit 1; }
  [ ! -f "$home/ERROR.TXT" ] || { echo "$what: ERROR.TXT written"; exit 1; }
}

run de d "Testversion" 80 25 19
run en e "test version" 80 25 19
run de d "Testversion" 132 43 37
run en e "test version" 132 43 37

if grep -q "fehlt:" "$screens"; then
  echo "a screen shows a missing text:"; grep "fehlt:" "$screens" | sort -u; exit 1
fi
echo "browser at 80x25 and 132x43, both languages: all checks passed"

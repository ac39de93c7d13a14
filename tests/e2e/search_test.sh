#!/usr/bin/env bash
# The message search on a real terminal (tmux): Search > Full text from
# the board list, a word, Enter through the form: the found messages open
# as the list of marked messages with its count line; Esc goes back to
# the board list; a second search for a word that no message holds says
# so; Q quits cleanly.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram search

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n in range(1, 21):
    body = "a haystack with a Needle in it\r\n" if n % 3 == 0 else "only hay\r\n"
    msg("/DUNRIK/TALK", f"user{n}@example.org", f"Talk {n:02d}", f"202612{1 + n // 24:02d}{n % 24:02d}0000",
        f"t{n}@example.org", body)
msg("/NET/RFC", "news@example.com", "Question", "20261205120000", "q1@example.com", "a needle too\r\n")
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"
search() {
  menupath s "Full text" f "Search for"
  # The field holds the last search text: cleared first.
  tm send-keys -t demo End
  for i in $(seq 12); do tm send-keys -t demo BSpace; done
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter Enter Enter
}

search needle
waitfor "Marked messages"
pane > "$work/found.txt"
grep -qF "Marked messages: 7" "$work/found.txt" || { echo "count line"; cat "$work/found.txt"; exit 1; }
for s in "Talk 03" "Talk 18" "Question"; do
  grep -qF "$s" "$work/found.txt" || { echo "not listed: $s"; cat "$work/found.txt"; exit 1; }
done
! grep -qF "Talk 04" "$work/found.txt" || { echo "Talk 04 listed"; cat "$work/found.txt"; exit 1; }
tm send-keys -t demo Escape
waitfor "/NET/RFC"
gone "Marked messages"

search nowhere
waitfor "Nothing found."
tm send-keys -t demo Enter
gone "Nothing found."
waitfor "/NET/RFC"
[ -f "$home/SEEK.TXT" ] || { echo "no SEEK.TXT"; ls "$home"; exit 1; }
head -c 9 "$home/SEEK.TXT" | od -c | grep -q 'n   o   w   h   e   r   e  \\r  \\n' || { echo "SEEK.TXT"; od -c "$home/SEEK.TXT" | head; exit 1; }
quitprogram
echo "search from the menu: all checks passed"

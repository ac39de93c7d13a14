#!/usr/bin/env bash
# The unread marks of the boards on a real terminal (tmux, 80x25,
# English): the board list shows "»" before a board with unread
# messages. Every user's message list opened from the user list (Tab,
# Enter) and left again (Esc) leaves those marks as they were, also for
# the boards whose internal numbers are the users' numbers.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram usermarks

# Ten boards with an unread message each, and a private mail from each of
# ten senders (ten users).
zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n in range(10):
    msg(f"/MARKS/B{n}", "maja@example.org", f"Note {n}", "20261205120000", f"b{n}@example.org", "Unread.\r\n")
    msg("user@example.org", f"u{n}@example.org", f"Mail {n}", "20261205120000", f"p{n}@example.org")
write()
PY
firststart "$work/FIX.ZER" "/MARKS/B0"
marked() { pane | grep -c -- "» /MARKS/B" || true; }
waitfor "/MARKS/B9"
before=$(marked)
[ "$before" = 10 ] || fail "not every board shows its unread mark ($before)"

# The user list: each user's messages (none) opened and left.
tm send-keys -t demo Tab
waitfor "u0@example.org"
users=$(pane | grep -c "@example.org" || true)
tm send-keys -t demo Home
for _ in $(seq "$users"); do
  tm send-keys -t demo Enter
  waitfor "No messages."
  tm send-keys -t demo Escape
  gone "No messages."
  tm send-keys -t demo Down
done
tm send-keys -t demo Tab
waitfor "/MARKS/B0"
sleep 0.3
after=$(marked)
[ "$after" = 10 ] || fail "a board lost its unread mark: $after of 10 left"
quitprogram

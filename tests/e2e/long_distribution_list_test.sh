#!/usr/bin/env bash
# A distribution list of 200 members, more than one copy list holds, on a
# real terminal (tmux, UTF-8, 80x25, English): the list "[Team]" is made
# in the extended user list, its section in VERTEIL.DAT given 200 members,
# and "b" on it writes a message: the outgoing buffer reaches every member.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram longlist

greetingfixture "$work/FIX.ZER"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# The extended lists, then the user list: the distribution list "Team".
newdistributionlist Team Box
{
  printf '[Team]\r\n'
  for i in $(seq 200); do printf 'm%d@example.org\r\n' "$i"; done
  printf '\r\n'
} > "$home/VERTEIL.DAT"

# Onto the list; "b" writes to it.
row=$(pane | grep -nF -- "[Team]" | head -1 | cut -d: -f1)
tm send-keys -t demo Home
sleep 0.3
for _ in $(seq $((row - 4))); do tm send-keys -t demo Down; done
sleep 0.2
# Back to the plain list, where "b" writes.
tm send-keys -t demo s
sleep 0.5
writetodialog "Private mail" "To the team" "Hello team."
tm send-keys -t demo S
gone "Recipient"
sleep 0.5
buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer: $(ls "$home")"
missing=0
tr -d '\r' < "$buf" > "$work/out"
for i in $(seq 200); do grep -qax "EMP: m$i@example.org" "$work/out" || missing=$((missing + 1)); done
[ "$missing" = 0 ] || fail "$missing of the 200 members are not in the outgoing buffer"
quitprogram
echo "long distribution list: every one of 200 members gets the message: all checks passed"

#!/usr/bin/env bash
# The list tools on a real terminal (tmux, UTF-8, 80x25, English): in the
# extended user list "v" makes the distribution list "[Team]", Enter on it
# takes two members, and "b" on it writes a message whose copy in the
# outgoing buffer goes to both. Then the automatic messages from the menu
# (Edit, Automatic messages): Ins, the form filled, Ctrl-Enter: the new
# row shows active, with its recipient and subject.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram browserlists

greetingfixture "$work/FIX.ZER"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# The extended lists, then the user list: the distribution list "Team".
newdistributionlist Team Box

# Enter on the list: its members.
row=$(pane | grep -nF -- "[Team]" | head -1 | cut -d: -f1)
tm send-keys -t demo Home
sleep 0.3
for _ in $(seq $((row - 4))); do tm send-keys -t demo Down; done
sleep 0.2
tm send-keys -t demo Enter
waitfor "Copies"
# Typed key by key: the copy editor checks each entry as it is left; an
# unknown user is created on yes (the user form accepted as it comes).
slowtype() { local i; for ((i = 0; i < ${#1}; i++)); do tm send-keys -t demo -l "${1:i:1}"; sleep 0.05; done; }
slowtype "anna@example.org"
newmember() {
  waitfor "create?"
  tm send-keys -t demo Enter
  waitfor "Edit user"
  tm send-keys -t demo C-j
  gone "Edit user"
}
tm send-keys -t demo Down
newmember
slowtype "bert@example.net"
tm send-keys -t demo C-j
newmember
gone "Copies"
[ -f "$home/VERTEIL.DAT" ] || fail "no VERTEIL.DAT: $(ls "$home")"
grep -qaF "[Team]" "$home/VERTEIL.DAT" || fail "the list has no section"

# Back to the plain list; "b" on the list: a message to both members.
tm send-keys -t demo s
sleep 0.5
writetodialog "Private mail" "To the team" "Hello team."
tm send-keys -t demo S
gone "Recipient"
sleep 0.5
buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer: $(ls "$home")"
grep -qaF "anna@example.org" "$buf" || fail "the buffer lacks the first member"
grep -qaF "bert@example.net" "$buf" || fail "the buffer lacks the second member"

# The automatic messages: Edit, Automatic messages; Ins, the form.
tm send-keys -t demo Tab
sleep 0.5
tm send-keys -t demo F10 e a
sleep 0.5
waitfor "no automatic messages"
tm send-keys -t demo IC
waitfor "every month"
slowtype "Weekly note"
tm send-keys -t demo Down Down
slowtype "dunrik/talk"
tm send-keys -t demo C-j
gone "every month"
waitfor "Weekly note"
# The row: "+" (active), no file, no last sending, the recipient, the subject.
pane | grep -F "Weekly note" | grep -qiE "^ ?\+ .*/dunrik/talk +Weekly note" \
  || fail "the row is not active with its recipient"
tm send-keys -t demo Escape
sleep 0.3

quitprogram
echo "browser lists: distribution list with two members written to, automatic message row: all checks passed"

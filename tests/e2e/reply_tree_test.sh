#!/usr/bin/env bash
# The reply tree on a real terminal (tmux, UTF-8, 80x25, English): "#" on
# a message of a thread shows the thread with its line glyphs; Right and
# Left move to the next and previous answer to the same message, which the
# information box ("i") names; "o" shows the stored header lines.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram replytree
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for abs_, eda, mid, ref in [("maja@example.org", "20261205100000", "r@example.org", ""),
                            ("otto@example.org", "20261205110000", "a1@example.org", "r@example.org"),
                            ("bert@example.org", "20261205120000", "a2@example.org", "r@example.org"),
                            ("anna@example.org", "20261205130000", "b1@example.org", "a1@example.org")]:
    msg("/DUNRIK/TALK", abs_, "Re: Topic" if ref else "Topic", eda, mid, "Body of the thread message.\r\n",
        [f"BEZ: {ref}"] if ref else [])
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"
ontoboard "/DUNRIK/TALK"
tm send-keys -t demo Enter
waitfor "anna"
# Onto otto's answer and open the tree.
tm send-keys -t demo Home
sleep 0.3
for _ in $(seq $(( $(rowof "otto") - $(rowof "maja") ))); do tm send-keys -t demo Down; done
sleep 0.2
tm send-keys -t demo '#'
waitfor "└──anna"
pane | grep -qF "├──otto" || fail "otto's line lacks its branch"
pane | grep -qF "│  └──anna" || fail "anna's line lacks the vertical line"
pane | grep -qF "└──bert" || fail "bert's line is not the last answer"
[ "$(rowof "maja")" -lt "$(rowof "otto")" ] && [ "$(rowof "anna")" -lt "$(rowof "bert")" ] || fail "tree order"

# Right: the next answer to the same message is bert's.
tm send-keys -t demo Right
sleep 0.3
tm send-keys -t demo i
waitfor "Message information"
pane | grep -qF "From: bert@example.org" || fail "Right did not move to bert"
tm send-keys -t demo Escape
gone "Message information"
# Left: back to otto.
tm send-keys -t demo Left
sleep 0.3
tm send-keys -t demo i
waitfor "Message information"
pane | grep -qF "From: otto@example.org" || fail "Left did not move back to otto"
pane | grep -qF "Reference: r@example.org" || fail "the info box lacks the reference"
tm send-keys -t demo Escape
gone "Message information"
# The stored header lines.
tm send-keys -t demo o
waitfor "ABS: otto@example.org"
pane | grep -qF "Body of the thread" && fail "the header view shows the text"
tm send-keys -t demo Escape
gone "ABS: otto@example.org"
# Esc leaves the tree, Esc the board.
tm send-keys -t demo Escape
gone "├──otto"
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "reply tree: glyphs, Left/Right, info box, raw header: all checks passed"

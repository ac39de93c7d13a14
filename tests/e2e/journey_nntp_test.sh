#!/usr/bin/env bash
# The news journey on a real terminal (tmux, 80x25, English), from an empty
# program directory: a news server (tests/transport/nntp_server.py on
# loopback) carries the group local.talk with 50 articles, the first three
# a thread. After the first start the server "Box" becomes an NNTP server
# (no dialog offers that type) with the group list the server has.
# Netcall, Maps, Subscribe: local.talk with 50 articles at first. Netcall,
# Single: the board /local/talk holds the 50 articles, "#" shows the
# thread as a reply tree; "b" on the thread's last article writes a
# follow-up, which stands unsent in the board; the next netcall posts it:
# the server files it in local.talk with its references, and the unsent
# mark is gone.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/journey_news_lib.sh"
tmuxprogram journeynntp

firstserverstart
quitprogram

# The news server: 50 articles; 2 answers 1, 3 answers 2.
news="$work/news"
mkdir -p "$news/local.talk" "$news/local.other"
python3 - "$news/local.talk" <<'PY'
import sys
for n in range(1, 51):
    subject = "Picnic" if n == 1 else "Re: Picnic" if n <= 3 else "Note %d" % n
    h = ["From: %s@peer.example" % ["ann", "bob", "cid"][n % 3], "Newsgroups: local.talk",
         "Subject: " + subject, "Date: Thu, 10 Dec 2026 10:%02d:00 +0000" % n,
         "Message-ID: <t%d@peer.example>" % n, "Path: peer"]
    if 1 < n <= 3:
        h.append("References: " + " ".join("<t%d@peer.example>" % i for i in range(1, n)))
    open("%s/%d" % (sys.argv[1], n), "w").write("\n".join(h) + "\n\nText of article %d.\n" % n)
PY
printf 'local.talk Talk about everything\nlocal.other Something else\n' > "$news/newsgroups"
startpeer nntp "$py" "$DUNRIK_SOURCE_DIR/tests/transport/nntp_server.py" "$news" --lifetime 300

servertype Box 50
setkey "$home/BOX.BFG" NNTP-Host 127.0.0.1
setkey "$home/BOX.BFG" NNTP-Port "$peerport"
printf 'local.other\r\nlocal.talk\r\n' > "$home/BOX.BL"

runprogram "$home" "$DUNRIK_BIN"
waitlong "test version"
tm send-keys -t demo Enter
gone "test version"

# Netcall, Maps, Subscribe: the group list; local.talk with 50 at first.
tm send-keys -t demo F10 t
waitfor "Single"
tm send-keys -t demo m
waitfor "Subscribe"
tm send-keys -t demo s
waitlong "local.talk"
tm send-keys -t demo Down Enter
waitfor "Subscribe to 1 board at Box?"
tm send-keys -t demo Enter
waitfor "Articles at first"
tm send-keys -t demo Down C-y
tm send-keys -t demo -l 50
tm send-keys -t demo Enter
gone "Articles at first"
[ "$(cat "$home/BOX.RC")" = $'local.talk -50\r' ] || fail "subscription file: $(cat -A "$home/BOX.RC")"
tm send-keys -t demo Escape
gone "local.other"

# Netcall, Single: the board comes in with all 50 articles.
netcallnow
waitlong "/local/talk"
waituntil 30 grep -q "^local.talk 50" "$home/BOX.RC" || fail "subscription file after the call: $(cat -A "$home/BOX.RC")"
ontoboard "/local/talk"
tm send-keys -t demo Enter
waitlong "Note 4"
# The list page by page: 50 different articles.
: > "$work/seen"
tm send-keys -t demo Home
for _ in 1 2 3 4; do
  sleep 0.5
  pane | grep -F "@peer.example" >> "$work/seen" || true
  tm send-keys -t demo NPage
done
sleep 0.5
pane | grep -F "@peer.example" >> "$work/seen" || true
n=$(sed 's/^ *[>!]* *//' "$work/seen" | sort -u | wc -l)
[ "$n" = 50 ] || { sort -u "$work/seen"; fail "the board lists $n articles, not 50"; }

# The thread as a reply tree.
tm send-keys -t demo Home
sleep 0.3
tm send-keys -t demo '#'
waitfor "Reply tree: Picnic"
waitfor "└──cid"
pane | grep -qF "   └──ann" || fail "the tree lacks the second answer under the first"
tm send-keys -t demo Escape
gone "Reply tree"

# A follow-up to the thread's last article.
picnicfollowup
grep -qaF "BEZ: t3@peer.example" "$buf" || fail "the follow-up lacks its reference"
tm send-keys -t demo End
waitfor "user@example.org"
pane | grep -F "user@example.org" | grep -qF "!" || fail "the follow-up is not shown as unsent"

# Netcall, Single: the server has the follow-up in local.talk.
netcallnow
waituntil 60 test -f "$news/local.talk/51" || fail "the server did not get the follow-up: $(ls "$news/local.talk" | wc -l) articles"
post="$news/local.talk/51"
for want in "Newsgroups: local.talk" "Subject: Re: Picnic" "From: user@example.org" \
  "References: <t1@peer.example> <t2@peer.example> <t3@peer.example>" "Count me in, I bring the bread."; do
  grep -qxF -- "$want" "$post" || { cat "$post"; fail "the posted article lacks: $want"; }
done
waituntil 30 test ! -e "$buf" || fail "the outgoing buffer stayed"
unsentlist
waitfor "There are no unsent messages."
tm send-keys -t demo Escape
gone "There are no unsent messages."
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "news journey: subscribed, 50 articles fetched, the thread as a tree, a follow-up posted: all checks passed"

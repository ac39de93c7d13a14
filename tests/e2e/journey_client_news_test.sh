#!/usr/bin/env bash
# News through the program's own client on a real terminal (tmux, 80x25),
# in the language of the argument (e: English, the default; d: German,
# which journey_client_news_de_test.sh runs): leafnode (tests/transport/leafnode_peer.py, on a loopback port
# of this test) carries local.talk with a thread of three articles; the
# first start's RFC/Client server "Box" gets leafnode as its news server and
# local.talk in its subscription file. Netcall, Single: the client fetches
# the three articles into the board /local/talk and moves the group's
# number on; a follow-up to the thread's last article goes out with the
# next netcall: leafnode holds it for its upstream with its references, and
# the subscription brings nothing twice.
set -euo pipefail
lang=${1:-e}

. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/journey_news_lib.sh"
tmuxprogram "journeyclientnews$lang"
chmod 755 "$work"
# The words of the screens this run waits for.
if [ "$lang" = d ]; then
  w_notice="Testversion"; w_subject="Betreff"; w_save="Speichern?"; w_senddialog="Abbruch"
  w_single="Einzeln"; w_singlekey=e
else
  w_notice="test version"
fi

# An address of a domain leafnode takes in message ids (it refuses the
# reserved example domains).
home="$work/home"
runprogram "$home" "$DUNRIK_BIN"
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo "$lang"
firstserver user@point.dunrik-tests.de
waitfor "$w_notice"
tm send-keys -t demo Enter
gone "$w_notice"
quitprogram

news="$work/leafnode"
mkdir -p "$news/spool/local/talk"
for n in 1 2 3; do
  subject="Picnic"
  refs=""
  [ "$n" = 1 ] || subject="Re: Picnic"
  [ "$n" = 1 ] || refs="References:$(for i in $(seq 1 $((n - 1))); do printf ' <t%s@peer.example>' "$i"; done)"$'\n'
  printf 'From: ann@peer.example\nNewsgroups: local.talk\nSubject: %s\nDate: Thu, 10 Dec 2026 10:0%s:00 +0000\nMessage-ID: <t%s@peer.example>\nPath: peer\n%s\nText of article %s.\n' \
    "$subject" "$n" "$n" "$refs" "$n" > "$news/spool/local/talk/$n"
done
startpeer leafnode "$py" "$DUNRIK_SOURCE_DIR/tests/transport/leafnode_peer.py" "$news" --lifetime 300
[ "$peerport" != 0 ] || { echo "leafnode and socat are needed as root: skipped"; exit 0; }

setkey "$home/BOX.BFG" Client-NewsServer 127.0.0.1
setkey "$home/BOX.BFG" Client-NewsPort "$peerport"
printf 'local.talk\r\n' > "$home/BOX.RC"

runprogram "$home" "$DUNRIK_BIN"
waitlong "$w_notice"
tm send-keys -t demo Enter
gone "$w_notice"

netcallnow
waitlong "/local/talk"
waituntil 30 grep -q "^local.talk 3" "$home/BOX.RC" || fail "subscription file after the call: $(cat -A "$home/BOX.RC")"
grep -q "local.talk" "$home/BOX.BL" || fail "no group list: $(cat "$home/BOX.BL" 2>&1)"
ontoboard "/local/talk"
tm send-keys -t demo Enter
waitlong "Picnic"
n=$(pane | grep -cF "ann@peer.example" || true)
[ "$n" = 3 ] || fail "the board lists $n articles, not 3"

# A follow-up to the thread's last article.
picnicfollowup

netcallnow
posted() { cat "$news"/spool/out.going/* 2>/dev/null | grep -qF "Count me in, I bring the bread."; }
waituntil 60 posted || fail "leafnode did not get the follow-up"
post=$(grep -lF "Count me in" "$news"/spool/out.going/*)
for want in "Newsgroups: local.talk" "Subject: Re: Picnic" "From: user@point.dunrik-tests.de" \
  "References: <t1@peer.example> <t2@peer.example> <t3@peer.example>"; do
  tr -d "\r" < "$post" | grep -qxF -- "$want" || { cat "$post"; fail "the posted article lacks: $want"; }
done
waituntil 30 test ! -e "$buf" || fail "the outgoing buffer stayed"
[ "$(ls "$home/SPOOL/BOX" | grep -ci '\.out$' || true)" = 0 ] || fail "a .OUT file stayed: $(ls "$home/SPOOL/BOX")"
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "client news journey ($lang): a group fetched from leafnode by the program's client, a follow-up posted: all checks passed"

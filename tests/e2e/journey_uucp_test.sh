#!/usr/bin/env bash
# A UUCP point from its first start, on a real terminal (tmux, 80x25):
# the first server is an RFC/UUCP one ("farend", user joe), its settings
# get RAWIP to Taylor uucico on loopback (its own configuration, spool and
# log in the scratch directory; a small acceptor hands it each
# connection). uucico has a mail for joe and a news article queued; the
# first netcall brings both into their boards. Joe answers the mail and
# writes a follow-up to the article in the browser; the second netcall
# hands both to uucico, whose uuxqt gives them to stub rmail and rnews:
# the mail goes to its sender, the article to its group, both parse
# without defects, and nothing is left unsent.
set -euo pipefail

[ -x /usr/lib/uucp/uucico ] && [ -x /usr/sbin/uuxqt ] || { echo "uucico not installed: skipped"; exit 0; }
src="${DUNRIK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram journeyuucp
chmod 755 "$work"
firstservertypestart "RFC/UUCP" farend joe

# Edit, Servers, Edit: the point name "dunrik" (the unfreezer, a program
# this system lacks, cleared) and the domain ".example".
servereditor
tm send-keys -t demo p
waitfor "Point name"
tm send-keys -t demo Down Down
formfield dunrik
tm send-keys -t demo Down Down Down Down
formfield ""
tm send-keys -t demo C-j
gone "Point name"
tm send-keys -t demo e
waitfor "Names"
tm send-keys -t demo n
waitfor "Server dom."
tm send-keys -t demo Down Down Down Down
tm send-keys -t demo -l .example
tm send-keys -t demo C-j
waitfor "joe@dunrik.exampl"
tm send-keys -t demo o
gone "Net type"
quitprogram

# The far end: uucico's own copy, configuration, spool and stub commands.
far="$work/far"
uucpfarend "$far" dunrik
cat > "$far/mail.txt" <<'MAIL'
From: ann@farend.example
To: joe@dunrik.example
Subject: Back to you
Message-ID: <back1@farend.example>
Date: Thu, 10 Dec 2026 11:00:00 +0000

a mail for joe
MAIL
article='Path: farend!not-for-mail
From: bob@farend.example
Newsgroups: t.in
Subject: From afar
Message-ID: <art1@farend.example>
Date: Thu, 10 Dec 2026 11:30:00 +0000

an article
'
printf '#! rnews %d\n%s' "${#article}" "$article" > "$far/batch"
(cd "$far" && ./uux -I config -r -C - 'dunrik!rmail' joe < mail.txt && ./uux -I config -r -C - 'dunrik!rnews' < batch)
uucpacceptor "$far" 2
trap 'kill $accpid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# The server's settings: RAWIP to the acceptor, an empty login script.
: > "$home/FAREND.SCR"
setkey() {  # setkey KEY VALUE: in the server's settings
  if grep -q "^$1=" "$home/FAREND.BFG"; then sed -i "s|^$1=.*|$1=$2|" "$home/FAREND.BFG"
  else printf '%s=%s\r\n' "$1" "$2" >> "$home/FAREND.BFG"; fi
}
setkey Pointname dunrik
setkey Netcall-Mode 2
setkey IP-Host 127.0.0.1
setkey IP-Port "$uucpport"
setkey UU-protocols t
setkey UpArc ""
setkey NetcallScript "$home/FAREND.SCR"

# The first netcall: the mail and the article arrive.
netcallsingle
uucpcalls "$far" 1
waitfor "Netcalls"
tm send-keys -t demo Escape
sleep 0.5
pane | grep -qi "t/in" || { sleep 1; pane | grep -qi "t/in"; } || fail "the article's board is not listed"

# The follow-up: in the group's board, "b" on the article.
intoboard "t/in" "From afar"
writetodialog "Re: From afar" "" "A follow-up from the point."
tm send-keys -t demo S
gone "Recipient"
tm send-keys -t demo Escape
sleep 0.5

# The answer: in joe's private board, "b" on the mail.
intoboard "/joe" "Back to you"
writetodialog "Re: Back to you" "" "An answer to ann."
tm send-keys -t demo S
gone "Recipient"
tm send-keys -t demo Escape
sleep 0.5

# The second netcall: both go out; uuxqt hands them to the stubs.
tm send-keys -t demo F10
tm send-keys -t demo t
waitfor "Single"
tm send-keys -t demo s
uucpcalls "$far" 2
(cd "$far" && ./uuxqt -I config)
recorded=$(find "$far/rec" -type f ! -name 'args-*' | sort)
[ -n "$recorded" ] || { cat "$far/log/Log"; fail "uucico's side received no job"; }
# shellcheck disable=SC2086
python3 "$src/tests/netcall/uucp_jobcheck.py" $recorded > "$work/check.out" 2>&1 || { cat "$work/check.out"; fail "a job does not parse"; }
grep -qx "mail ann@farend.example Re: Back to you" "$work/check.out" || { cat "$work/check.out"; fail "the answer did not reach ann"; }
grep -qx "news t.in Re: From afar" "$work/check.out" || { cat "$work/check.out"; fail "the follow-up did not reach t.in"; }
[ "$(wc -l < "$work/check.out")" = 2 ] || { cat "$work/check.out"; fail "not two jobs"; }
grep -qh "^ann@farend.example$" "$far"/rec/args-rmail.* || { cat "$far"/rec/args-rmail.*; fail "rmail's recipient"; }
rec=$(find "$far/rec" -name 'rnews.*' | head -1)
grep -q "^References: <art1@farend.example>" "$rec" || { cat "$rec"; fail "the follow-up lacks its reference"; }
grep -q "A follow-up from the point." "$rec" || fail "the follow-up lacks its text"
mail=$(find "$far/rec" -name 'rmail.*' | head -1)
grep -q "^From: joe@dunrik.example" "$mail" || { cat "$mail"; fail "the answer's sender"; }
grep -q "^In-Reply-To: <back1@farend.example>" "$mail" || { cat "$mail"; fail "the answer lacks its reference"; }
grep -q "An answer to ann." "$mail" || fail "the answer lacks its text"
for i in $(seq 100); do [ -e "$home/FAREND.PP" ] || break; sleep 0.1; done
[ -e "$home/FAREND.PP" ] && fail "the outgoing buffer was left"
quitprogram
[ -n "${KEEP:-}" ] && cp -r "$far/rec" "$KEEP/"
echo "UUCP journey: first start, mail and news both ways through uucico: all checks passed"

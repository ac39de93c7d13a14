#!/usr/bin/env bash
# "dunrik Client" against a POP3 server that refuses RETR 2 and an IMAP
# server that refuses FETCH 2 (hostile_peer.py, words with a colour
# sequence), in English and German: the run ends with exit code 1, the
# refusal is told with the command and the server's words (the sequence
# made visible) in the output, the client's log (the netcall report) and
# ERRORS.LOG; mails 1 and 3 are stored, mail 2 stays on the server, and
# the next run brings it.
set -euo pipefail
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "$1"; exit 1; }
esc=$'\x1b'

for lang in E D; do
  for proto in pop3 imap; do
    home="$work/$lang$proto" box="$work/$lang$proto/box"
    mkdir -p "$home/SPOOL/MAIN" "$box"
    printf 'TAMRIX-%s.RES\r\n' "$lang" > "$home/tamrix.rsp"
    for n in 1 2 3; do
      printf 'From: ann@peer.example\nTo: me@box.de\nSubject: Mail %s\nMessage-ID: <r%s@peer.example>\n\nText %s\n' \
        "$n" "$n" "$n" > "$box/m$n"
    done
    plan=refuse-retr-2 command="RETR 2: " words="mail 2 is locked^[[31m"
    [ "$proto" = imap ] && plan=refuse-fetch-2 command="FETCH 2 (BODY.PEEK[]): " words="NO mail 2 is locked^[[31m"
    python3 "$DUNRIK_SOURCE_DIR/tests/netcall/hostile_peer.py" "$proto" "$box" "$plan" > "$home/port" 2> "$home/peer.err" &
    pids+=($!)
    for i in $(seq 100); do [ -s "$home/port" ] && break; sleep 0.1; done
    port=$(head -1 "$home/port")
    [ -n "$port" ] || fail "$lang $proto: the server did not start: $(cat "$home/peer.err")"
    printf 'Boxname=MAIN\r\nClient-Spool=%s/SPOOL/MAIN/\r\nClient-MailInServer=127.0.0.1\r\nClient-MailInPort=%s\r\nClient-MailInProtocol=%s\r\nClient-MailInUser=me\r\nClient-MailInPassword=secret\r\n' \
      "$home" "$port" "${proto^^}" > "$home/MAIN.BFG"
    if [ "$lang" = D ]; then told="Der Server lehnte $command"; else told="The server refused $command"; fi
    told="${told%: }"
    rc=0
    (cd "$work" && env DUNRIK_HOME="$home" LANG=C.UTF-8 LC_ALL=C.UTF-8 "$DUNRIK_BIN" Client "$home/MAIN") \
      > "$home/out" 2>&1 || rc=$?
    [ "$rc" = 1 ] || fail "$lang $proto: exit code $rc: $(cat "$home/out")"
    for f in "$home/out" "$home/LOG/DW-PPP.LOG" "$home/LOG/ERRORS.LOG"; do
      [ -s "$f" ] || fail "$lang $proto: $f is empty"
      grep -qF "$told" "$f" || fail "$lang $proto: the refusal is not told in $f: $(cat "$f")"
      grep -qF "$words" "$f" || fail "$lang $proto: the server's words are not in $f: $(cat "$f")"
      grep -q "$esc" "$f" && fail "$lang $proto: a control character of the server in $f"
    done
    [ "$(cat "$home"/SPOOL/MAIN/*.MSG | grep -c '^Subject: Mail [13]$')" = 2 ] || fail "$lang $proto: mails 1 and 3 not stored"
    grep -q '^Subject: Mail 2$' "$home"/SPOOL/MAIN/*.MSG && fail "$lang $proto: mail 2 stored"
    [ "$(ls "$box" | grep -c '^m')" = 1 ] && [ -e "$box/m2" ] || fail "$lang $proto: on the server: $(ls "$box")"
    # The next run (the server is good now) brings mail 2.
    rc=0
    (cd "$work" && env DUNRIK_HOME="$home" LANG=C.UTF-8 LC_ALL=C.UTF-8 "$DUNRIK_BIN" Client "$home/MAIN") \
      > "$home/out2" 2>&1 || rc=$?
    [ "$rc" = 0 ] || fail "$lang $proto: second run, exit code $rc: $(cat "$home/out2")"
    grep -q '^Subject: Mail 2$' "$home"/SPOOL/MAIN/*.MSG || fail "$lang $proto: mail 2 not brought"
    [ -z "$(ls "$box" | grep '^m' || true)" ] || fail "$lang $proto: left on the server: $(ls "$box")"
  done
done
echo "client tool: a refused RETR or FETCH is told with the server's words, and the mail comes next time"

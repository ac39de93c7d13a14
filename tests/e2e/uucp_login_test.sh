#!/usr/bin/env bash
# A UUCP login refused, on a real terminal (tmux, 80x25), in English and
# German, against Taylor uucico over TCP that asks for a login name and
# password (its own configuration, spool, log and password file in the
# scratch directory). The first server is named "FAREND", the system
# calls itself "farend". With a wrong password uucico logs "Bad login" and
# hangs up: the progress window says the remote refused the login (not
# that the carrier was lost), and so does ERRORS.LOG. With the right one
# the call goes through, the capital letters of the server's name
# notwithstanding.
set -euo pipefail

[ -x /usr/lib/uucp/uucico ] || { echo "uucico not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/uucico_lib.sh"
tmuxprogram uucplogin
chmod 755 "$work"
acc=()
trap 'for p in "${acc[@]}"; do kill "$p" 2>/dev/null || true; done; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

for lang in e d; do
  home="$work/$lang/home"
  firstservertypestart "RFC/UUCP" FAREND joe "$lang"
  far="$work/$lang/far"
  uucicofar "$far" Udunrik s3cret
  printf 'WAITFOR "ogin:"\r\nSEND $LOGIN CR\r\nWAITFOR "assword:"\r\nSEND $PASSWORD CR\r\n' > "$home/FAREND.SCR"
  uucpserver 0
  serverkey LoginName Udunrik
  serverkey LoginWait 30
  if [ "$lang" = d ]; then
    told="FAREND lehnte den Login ab (aufgelegt vor dem Austausch)."; w_calls="Netzanrufe"
  else
    told="FAREND refused the login (hung up before the exchange)."; w_calls="Netcalls"
  fi

  # A wrong password.
  uucicoaccept "$far" -l || fail "the acceptor did not start"
  acc+=("$uucicopid")
  serverkey IP-Port "$uucicoport"
  serverkey Passwort wrong
  netcallsingle "$lang"
  waitfor "$told"
  pane | grep -F "$told" | grep -q "│" || fail "$lang: the reason is not inside the window"
  pane | grep -qi "carrier lost" && fail "$lang: the window says the carrier was lost"
  grep -q "Bad login" "$far/log/Log" || fail "$lang: uucico did not refuse the login: $(cat "$far/log/Log")"
  gone "$told"
  waitfor "$w_calls"
  errors=$(find "$home" -iname ERRORS.LOG | head -1)
  [ -n "$errors" ] && grep -qF "$told" "$errors" || fail "$lang: ERRORS.LOG lacks the refusal: $(cat "$errors" 2>/dev/null)"
  quitprogram

  # The right one: the greeting of "farend" is the server "FAREND".
  uucicoaccept "$far" -l || fail "the acceptor did not start"
  acc+=("$uucicopid")
  serverkey IP-Port "$uucicoport"
  serverkey Passwort s3cret
  netcallsingle "$lang"
  for i in $(seq 200); do grep -q "Call complete\|Call failed" "$far/log/Log" 2>/dev/null && break; sleep 0.1; done
  grep -q "Call complete" "$far/log/Log" || { cat "$far/log/Log"; fail "$lang: uucico: no complete call"; }
  sleep 1
  pane | grep -qi "wrong remote system" && fail "$lang: the remote's name was refused"
  waitfor "$w_calls"
  grep -qi "wrong remote system" "$errors" && fail "$lang: the remote's name was refused: $(cat "$errors")"
  quitprogram
done
echo "UUCP login refused by uucico told as such, the remote's name in any case: English and German, all checks passed"

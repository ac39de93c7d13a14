#!/usr/bin/env bash
# An RFC/Client netcall whose client ends abnormally, on a real terminal
# (tmux, 80x25), in English and in German: the first start's server "Box"
# calls the program's own client under a file-size limit of one byte
# (prlimit), so that "dunrik Client" is killed by SIGXFSZ at its first
# write; its list of added servers names "GONE", which has no server file.
# The call says in a box that the added server GONE is left out for want of
# its server file, then that the client ended abnormally because a file
# grew past its limit; both go to ERRORS.LOG, and the netcall report
# (posted into the netcall board) says how the client ended.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram clientabnormal
. "$(dirname "$0")/journey_lib.sh"
command -v prlimit >/dev/null || { echo "prlimit not installed: skipped"; exit 0; }

for lang in e d; do
  jdir="$work/$lang"
  if [ "$lang" = d ]; then
    w_notice="Testversion"; w_single="Einzeln"; w_singlekey=e; w_board="Netzanrufe"
    w_gone="Zusatzserver GONE: seine Serverdatei $jdir/home/GONE.BFG fehlt"
    w_killed="endete vorzeitig: eine Datei wuchs über die erlaubte Größe"
  else
    w_notice="test version"; w_single="Single"; w_singlekey=s; w_board="Netcalls"
    w_gone="Added server GONE: its server file $jdir/home/GONE.BFG is missing"
    w_killed="ended abnormally: a file grew past the size it may have"
  fi
  home="$jdir/home"
  firstrun "$lang"
  bfg="$home/BOX.BFG"
  sed -i '/^Client-Exec=/d; /^Client-AddServers=/d' "$bfg"
  printf 'Client-Exec=prlimit --fsize=1 %s Client $CONFIG\r\nClient-AddServers=GONE\r\n' "$DUNRIK_BIN" >> "$bfg"

  startedin
  netcallnow "netcall-$lang"
  waitjoined "$w_gone"
  panefile "gone-$lang"
  tm send-keys -t demo Escape
  waitjoined "$w_killed"
  panefile "killed-$lang"
  tm send-keys -t demo Escape
  waitlong "$w_board"
  quitprogram
  log=$(iconv -f cp437 -t utf-8 "$home/LOG/ERRORS.LOG")
  grep -qF "GONE.BFG" <<<"$log" || fail "ERRORS.LOG lacks the missing server file: $log"
  grep -qF "$w_killed" <<<"$log" || fail "ERRORS.LOG lacks the client's end: $log"
done
echo "RFC/Client call with a missing added server and a client killed by a file-size limit, English and German: all checks passed"

#!/usr/bin/env bash
# A disk poll of a ZConnect server whose last upload the box has not
# collected yet, on a real terminal (tmux, 80x25), in English and German:
# Netcall, Single shows the error box naming the upload file, which stays
# as it was (the packer would have written over it); the queued message
# stays in the outgoing buffer for the next poll.
set -euo pipefail

command -v tar >/dev/null || { echo "tar not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram diskpoll

for lang in e d; do
  home="$work/home-$lang"
  firstservertypestart ZConnect Box me "$lang"
  printf 'END\n' > "$home/BOX.SCR"
  bfg="$home/BOX.BFG"
  for kv in "SysopMode=J" "SysopInfile=$work/REPLY.TAR" "SysopOutfile=$work/UPLOAD.TAR" \
    'UpArc=tar cf $UPFILE $PUFFER' 'DownArc=tar xf $DOWNFILE' "UpArcExt=TAR" "NetcallScript=$home/BOX.SCR"; do
    key=${kv%%=*}
    grep -v "^$key=" "$bfg" > "$bfg.new" || true
    printf '%s\r\n' "$kv" >> "$bfg.new"
    mv "$bfg.new" "$bfg"
  done
  queued='EMP: /T/OUT\r\nABS: me@box.de (Me)\r\nBET: Queued\r\nEDA: 20261210120000W+0\r\nMID: q1@box.de\r\nLEN: 7\r\n\r\nHello\r\n'
  printf "$queued" > "$home/BOX.PP"
  printf 'not collected yet' > "$work/UPLOAD.TAR"

  netcallsingle "$lang"
  waitfor "UPLOAD.TAR"
  if [ "$lang" = d ]; then waitfor "kein neuer Upload"; else waitfor "no new upload was made"; fi
  tm send-keys -t demo Enter
  [ "$(cat "$work/UPLOAD.TAR")" = "not collected yet" ] || fail "the upload not collected was written over"
  [ "$(cat "$home/BOX.PP")" = "$(printf "$queued")" ] || fail "the queued message left the buffer"
  quitprogram
done
echo "a disk poll leaves an upload the box has not collected alone: all checks passed"

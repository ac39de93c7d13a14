#!/usr/bin/env bash
# A Fido call killed (SIGKILL) after binkd handed over its netmail and
# deleted it (tmux, 80x25, English): binkd on loopback holds 20 netmail
# packets for the point, one of them in an ARCmail bundle. The program is
# killed twice, at chosen moments: while the bundle is unpacked (the
# packets lie received in the spool), and, with 20 new packets, while the
# input filter works on what was converted. After each restart every
# netmail is in the base exactly once, the spool holds no packet and no
# working file is left; a later call changes nothing of that.
set -euo pipefail

[ -x /usr/sbin/binkd ] || { echo "binkd not installed: skipped"; exit 0; }
command -v crashwrite >/dev/null || { echo "crashmail not installed: skipped"; exit 0; }
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "zip not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram fidokill
home="$work/home"
mkdir -p "$home"
binkdnode

# netmails FROM TO [BUNDLE]: packets with the netmails "Netmail FROM" to
# "Netmail TO" for the point wait at binkd; with BUNDLE the first one
# travels in that ARCmail bundle.
netmails() {
  local i first w="$work/cw"
  rm -rf "$w"
  mkdir -p "$w/o"
  printf 'A netmail from the node\n' > "$w/text.txt"
  for i in $(seq "$1" "$2"); do
    (cd "$w" && crashwrite DIR o FROMNAME Tester FROMADDR 2:5020/999 TONAME 'Max Muster' TOADDR 2:5020/999.1 \
      SUBJECT "Netmail $(printf '%02d' "$i")" TEXT text.txt PKTTOADDR 2:5020/999.1 > /dev/null)
  done
  if [ -n "${3:-}" ]; then
    first=$(ls "$w/o" | head -1)
    (cd "$w/o" && zip -q "$3" "$first" && rm "$first")
  fi
  cp "$w/o"/* "$node/obox/"
}
# Nothing left: no file in the spool (but for a half-received one, none
# here), no journal, no working file, no unpacking directory.
clean() {
  local left
  left=$(find "$home/SPOOL" -maxdepth 1 \( -type f -o -name 'UNP*' \))
  [ -z "$left" ] || fail "left in the spool: $left"
  find "$home" -maxdepth 1 \( -iname 'fpuffer' -o -iname 'ncin*' \) | grep -q . && fail "a working file was left"
  return 0
}

firstservertypestart Fido 2:5020/999 "Max Muster"
bfg="$home/$(ls "$home" | grep -i '\.bfg$' | head -1)"
binkdpoint "$bfg" "$port"
killgate
setkey "$bfg" DownArc "sh $work/gate.sh unpack && unzip -o -q \$DOWNFILE"
setkey "$bfg" Eingangsfilter "sh $work/gate.sh filter"

# While the bundle is unpacked: the packets lie received in the spool,
# binkd has deleted its copies.
netmails 1 20 0000FFFF.TU0
killat unpack
ls "$node/obox" | grep -q . && fail "binkd still holds files"
find "$home/SPOOL" -maxdepth 1 -iname '*.pkt' | grep -q . || fail "no packet in the spool"
restartprogram "/Max Muster"
onceinstore Netmail 20
clean

# While the input filter works on what was converted.
netmails 21 40
quitprogram
killat filter
ls "$node/obox" | grep -q . && fail "binkd still holds files"
restartprogram "/Max Muster"
onceinstore Netmail 40
clean

# A later call brings nothing new and takes nothing twice.
quitprogram
netcallsingle
for i in $(seq 300); do grep -q "NETCALL " "$home/TIMING.DAT" 2>/dev/null && break; sleep 0.1; done
grep -q "NETCALL " "$home/TIMING.DAT" || fail "the call did not end"
onceinstore Netmail 40
clean
quitprogram
echo "a Fido call killed after binkd handed over its netmail: every netmail imported once"

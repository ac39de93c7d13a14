#!/usr/bin/env bash
# A nodelist added from an archive, on a real terminal (tmux, 80x25), in
# English and in German: Fido, Nodelists, Configuration, New on a ZIP whose
# first member is named "*" unpacks only that member (unzip, standing in
# for the default pkunzip, gets it as its literal pattern), and only for
# the entry: cancelled, nothing of the archive is in the Fido directory,
# and its canary.txt keeps its text. A ZIP whose first member is a
# nodelist adds that list, and nothing else of the archive arrives.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
for p in unzip python3; do command -v "$p" >/dev/null || { echo "$p missing: skipped"; exit 0; }; done
command -v pkunzip >/dev/null && { echo "pkunzip installed: the unzip stand-in is not used, skipped"; exit 0; }
tmuxprogram nodelistarchivenames

python3 - "$work" <<'PY'
import sys, zipfile
work = sys.argv[1]
nodelist = (b";A Test nodelist for Friday, February 14, 2025 -- Day number 045 : 12345\r\n"
            b"Zone,2,Test_Zone,Somewhere,Zone_Coordinator,49-0,9600,CM,XA\r\n"
            b"Host,240,Test_Net,Somewhere,Net_Coordinator,49-1,9600,CM\r\n"
            b",1,Test_Node,Somewhere,Node_Sysop,49-2,9600,CM\r\n")
def zip_(name, members):
    with zipfile.ZipFile(f"{work}/{name}", "w") as z:
        for n, data in members:
            z.writestr(zipfile.ZipInfo(n, (2025, 2, 14, 12, 0, 0)), data)
zip_("star.zip", [("*", b"star member\r\n"), ("canary.txt", b"from the archive\r\n"), ("NODELIST.045", nodelist)])
zip_("list.zip", [("NODELIST.045", nodelist), ("canary.txt", b"from the archive\r\n"), ("*", b"star member\r\n")])
open(f"{work}/NODELIST.045", "wb").write(nodelist)
PY

# newlist LANG ZIP: Fido, Nodelists, Configuration, New on ZIP.
newlist() {
  if [ "$1" = d ]; then
    tm send-keys -t demo F10 f n k
  else
    tm send-keys -t demo F10 f n c
  fi
  waitfor "Info"
  tm send-keys -t demo n
  if [ "$1" = d ]; then waitfor "Nodeliste hinzufügen"; else waitfor "Add a nodelist"; fi
  tm send-keys -t demo -l "$work/$2"
  tm send-keys -t demo Enter
}
# onlycanary: the Fido directory holds its canary, unchanged, and nothing
# of the archive but what is named.
fidoholds() {
  local want=$1 got
  got=$(cd "$home/FIDO" && ls -A | sort | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "the Fido directory holds: $got (not $want)"
  [ "$(cat "$home/FIDO/canary.txt")" = "keep" ] || fail "canary.txt was replaced"
}

for lang in e d; do
  home="$work/home-$lang"
  firstserverstart "$lang" "$home"
  mkdir -p "$home/FIDO"
  printf 'keep\n' > "$home/FIDO/canary.txt"

  # The first member "*": its entry dialog opens; Esc leaves nothing.
  newlist "$lang" star.zip
  if [ "$lang" = d ]; then waitfor "Listendatei"; else waitfor "List file"; fi
  pane | grep -qE "(List file|Listendatei) +\*" || fail "the entry is not the member *"
  tm send-keys -t demo Escape
  if [ "$lang" = d ]; then gone "Listendatei"; else gone "List file"; fi
  fidoholds "canary.txt "

  # The first member a nodelist: it is added, nothing else arrives.
  tm send-keys -t demo n
  if [ "$lang" = d ]; then waitfor "Nodeliste hinzufügen"; else waitfor "Add a nodelist"; fi
  tm send-keys -t demo -l "$work/list.zip"
  tm send-keys -t demo Enter
  waitfor "NODELIST.###  045"
  cmp -s "$work/NODELIST.045" "$home/FIDO/NODELIST.045" || fail "the nodelist was not unpacked into the Fido directory"
  fidoholds "NODELIST.045 canary.txt "
  for _ in 1 2 3 4; do
    pane | grep -qF "Info" || break
    tm send-keys -t demo Escape
    sleep 0.3
  done
  quitprogram
done
echo "nodelist archive names: a first member named * is unpacked alone and only for its entry, a nodelist member alone; the Fido directory's canary keeps its text, in English and German: all checks passed"

#!/usr/bin/env bash
# Archive members whose names read like options of the real unpackers, on a
# real terminal (tmux, 80x25, English), with tar, unzip (standing in for
# the default pkunzip) and arj. From a mail's tar attachment: Enter on the
# member "--to-command=touch x" shows its text, X unpacks it under its own
# name, and tar runs no command. From the file viewer: X on the zip member
# "-d.." and the arj member "-ht.." unpacks each into FILES under its own
# name, never into the program directory (where the archive's NEUES.DAT
# would replace the real one); the entry "dir/good2.txt" inside a folder
# is shown and unpacked; an archive with a member that leads outside gets
# a box that says so.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
for p in tar unzip arj python3; do command -v "$p" >/dev/null || { echo "$p missing: skipped"; exit 0; }; done
command -v pkunzip >/dev/null && { echo "pkunzip installed: the unzip stand-in is not used, skipped"; exit 0; }
tmuxprogram archiveoptionnames

mkdir -p "$work/src"
python3 - "$work" <<'PY'
import io, sys, tarfile, zipfile
work = sys.argv[1]
def tar(name, members):
    with tarfile.open(f"{work}/{name}", "w", format=tarfile.USTAR_FORMAT) as t:
        for n, data in members:
            info = tarfile.TarInfo(n)
            info.size, info.mtime = len(data), 1796400000
            t.addfile(info, io.BytesIO(data))
def zip_(name, members):
    with zipfile.ZipFile(f"{work}/{name}", "w") as z:
        for n, data in members:
            z.writestr(zipfile.ZipInfo(n, (2026, 12, 5, 12, 0, 0)), data)
tar("notes.tar", [("read.me", b"plain entry\n"), ("--to-command=touch x", b"tar entry text\n")])
zip_("pack.zip", [("-d..", b"dash d text\n"), ("NEUES.DAT", b"2099010100\r\n"), ("dir/good2.txt", b"good2 text\n")])
zip_("evil.zip", [("ok.txt", b"fine\n"), ("../evil.txt", b"evil\n")])
open(f"{work}/src/-ht..", "wb").write(b"arj entry text\n")
PY
(cd "$work/src" && arj a -y ../pack.arj -- -ht.. >/dev/null)

zbuffer "$work/FIX.ZER" "$work/notes.tar" <<'PY'
from zbuffer import msg, write
import sys, base64
data = open(sys.argv[2], "rb").read()
b64 = base64.encodebytes(data).replace(b"\n", b"\r\n")
body = (b"This is a multi-part message in MIME format.\r\n"
        b"--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nMy notes.\r\n"
        b"--b1\r\nContent-Type: application/x-tar\r\nContent-Transfer-Encoding: base64\r\n"
        b"Content-Disposition: attachment; filename=\"notes.tar\"\r\n\r\n" + b64 + b"--b1--\r\n")
msg("/DUNRIK/FILES", "maja@example.org", "Notes", "20261205130000", "m1@example.org", body,
    ["TYP: MIME", "MIME-Version: 1.0", "U-Content-Type: multipart/mixed; boundary=\"b1\""])
write()
PY

home="$work/home"
mkdir -p "$home/FILES"
firststart "$work/FIX.ZER" "/DUNRIK/FILES"
neues=$(cat "$home/NEUES.DAT")
files="$home/FILES"
# unpacked NAME TEXT: X left the file NAME in FILES with TEXT.
unpacked() {
  local i
  for i in $(seq 100); do [ -s "$files/$1" ] && break; sleep 0.1; done
  [ "$(cat -- "$files/$1" 2>/dev/null)" = "$2" ] || fail "X did not unpack $1 under its name: $(ls -A "$files")"
}
# xunpack: X on the entry under the bar, into the directory offered
# (FILES), with no error box after it.
xunpack() {
  xinto "$files/"
  sleep 0.5
  pane | grep -qF "─ Error ─" && fail "X ended in an error box"
  return 0
}
# lookandunpack NAME TEXT KIND: Enter on the last entry NAME shows TEXT;
# Esc, X unpacks it into FILES under its name, and nothing lands outside.
lookandunpack() {
  tm send-keys -t demo End
  sleep 0.3
  tm send-keys -t demo Enter
  waitfor "$2"
  tm send-keys -t demo Escape
  gone "$2"
  xunpack
  unpacked "$1" "$2"
  nothingoutside "$3"
}
nothingoutside() {
  [ "$(cat "$home/NEUES.DAT")" = "$neues" ] || fail "$1: the program directory's NEUES.DAT was replaced"
  for f in x -d.. -ht.. good2.txt evil.txt; do
    [ -e "$home/$f" ] && fail "$1: $f landed in the program directory"
    [ -e "$work/$f" ] && fail "$1: $f landed in the working directory"
  done
  [ -e "$files/x" ] && fail "$1: tar ran the member's name as a command"
  return 0
}

# The mail's tar attachment: the part list, the tar part, the last entry.
ontoboard "/DUNRIK/FILES"
tm send-keys -t demo Enter
waitfor "Notes"
tm send-keys -t demo Home
sleep 0.3
tm send-keys -t demo Enter
waitfor "notes.tar │"
tm send-keys -t demo Down Enter
waitfor "read.me"
lookandunpack "--to-command=touch x" "tar entry text" tar
tm send-keys -t demo Escape
gone "read.me"
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Escape
sleep 0.3

# zip through unzip: "-d.." (the first entry) and the folder entry (the last).
fileviewer "$work/pack.zip" "NEUES.DAT"
tm send-keys -t demo Home
sleep 0.3
xunpack
unpacked "-d.." "dash d text"
lookandunpack "dir/good2.txt" "good2 text" zip
tm send-keys -t demo Escape
gone "NEUES.DAT"

# arj: "-ht.." is a name, not arj's target directory.
fileviewer "$work/pack.arj" "-ht.."
lookandunpack "-ht.." "arj entry text" arj
tm send-keys -t demo Escape
sleep 0.5

# A member that leads outside: the box says why nothing was unpacked.
fileviewer "$work/evil.zip" "ok.txt"
tm send-keys -t demo Home
sleep 0.3
tm send-keys -t demo Enter
waitfor "leads outside the target directory"
tm send-keys -t demo Enter
gone "leads outside the target directory"
[ -e "$home/evil.txt" ] || [ -e "$files/ok.txt" ] && fail "evil.zip: something was unpacked"
tm send-keys -t demo Escape
sleep 0.5
quitprogram
echo "archive option names: tar, unzip and arj take hostile member names as names, from a mail and the file viewer, Enter and X; a folder entry; a refusal names its reason: all checks passed"

#!/usr/bin/env bash
# Archive members whose names an unpacker would read as a list of names or
# a pattern, X in the file viewer on a real terminal (tmux, 80x25,
# English), with the real arj and unzip (standing in for the default
# pkunzip). The arj member "!lst" is refused with the reason (arj would
# unpack the entries a file "lst" of the directory names), and FILES stays
# as it was; the arj member "?" is refused as a pattern. X on the zip
# member "*" unpacks that member alone: the archive's canary.txt does not
# replace the one in FILES.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
for p in arj unzip python3; do command -v "$p" >/dev/null || { echo "$p missing: skipped"; exit 0; }; done
command -v pkunzip >/dev/null && { echo "pkunzip installed: the unzip stand-in is not used, skipped"; exit 0; }
tmuxprogram archivelistnames

mkdir -p "$work/src"
printf 'list member\n' > "$work/src/Xlst"
printf 'question member\n' > "$work/src/Y"
printf 'other member\n' > "$work/src/other.txt"
printf 'from the archive\n' > "$work/src/canary.txt"
(cd "$work/src" && arj a -y ../lst.arj Xlst other.txt canary.txt >/dev/null && arj a -y ../q.arj Y other.txt >/dev/null)
# arj takes "!" and "?" as its own when it packs: the first member's name
# is written into its header afterwards.
python3 - "$work" <<'PY'
import sys, zipfile, zlib
work = sys.argv[1]
def rename(fn, old, new):
    d = bytearray(open(fn, "rb").read())
    main = 4 + (d[2] | d[3] << 8) + 4 + 2
    size = d[main + 2] | d[main + 3] << 8
    h = bytes(d[main + 4:main + 4 + size]).replace(old, new, 1)
    d[main + 4:main + 4 + size] = h
    d[main + 4 + size:main + 8 + size] = zlib.crc32(h).to_bytes(4, "little")
    open(fn, "wb").write(bytes(d))
rename(f"{work}/lst.arj", b"Xlst", b"!lst")
rename(f"{work}/q.arj", b"Y\0", b"?\0")
with zipfile.ZipFile(f"{work}/star.zip", "w") as z:
    for n, data in [("*", b"star member\n"), ("canary.txt", b"from the archive\n"), ("other.txt", b"other member\n")]:
        z.writestr(zipfile.ZipInfo(n, (2026, 12, 5, 12, 0, 0)), data)
PY
arj t "$work/lst.arj" >/dev/null || fail "the patched arj archive does not test"

firstserverstart
files="$home/FILES"
mkdir -p "$files"
printf 'keep\n' > "$files/canary.txt"
printf 'other.txt\ncanary.txt\n' > "$files/lst"
before=$(cd "$files" && ls -A | sort | tr '\n' ' ')

# xon: X on the first entry, into the directory offered (FILES).
xon() {
  tm send-keys -t demo Home
  sleep 0.3
  xinto "$files/"
}
unchanged() {
  [ "$(cd "$files" && ls -A | sort | tr '\n' ' ')" = "$1" ] || fail "$2: FILES holds $(ls -A "$files")"
  [ "$(cat "$files/canary.txt")" = "keep" ] || fail "$2: canary.txt was replaced"
}

# refused ARCHIVE ENTRY REASON: X on the archive's first entry ENTRY gives
# the box with REASON and the entry's name, and FILES stays as it was.
refused() {
  fileviewer "$work/$1" "other.txt"
  xon
  waitfor "$3"
  pane | grep -qF "\"$2\"" || fail "the box does not name the entry $2"
  tm send-keys -t demo Enter
  gone "$3"
  unchanged "$before" "$2"
  tm send-keys -t demo Escape
  sleep 0.5
}
refused lst.arj '!lst' "as a file listing the entries"
refused q.arj '?' "as a pattern"

fileviewer "$work/star.zip" "canary.txt"
xon
for i in $(seq 100); do [ -s "$files/*" ] && break; sleep 0.1; done
[ "$(cat "$files/*" 2>/dev/null)" = "star member" ] || fail "X did not unpack the member *: $(ls -A "$files")"
sleep 0.5
pane | grep -qF "─ Error ─" && fail "X on * ended in an error box"
unchanged "$(printf '%s\n' $before '*' | sort | tr '\n' ' ')" "*"
tm send-keys -t demo Escape
sleep 0.5
quitprogram
echo "archive list names: arj's !lst and ? are refused with their reason, unzip's * unpacks that member alone, FILES keeps its files: all checks passed"

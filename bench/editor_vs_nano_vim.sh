#!/usr/bin/env bash
# Times the editor's window beside nano and vim on the same files, each on
# a pseudo terminal of 80x25 (bench/editor_pty.py): (1) a 10 MB text of 200,000 paragraphs: the time from the
# start to the first screen, and from the key that goes to the end of the
# text (ours End, nano M-/, vim G) to the screen that shows the last
# paragraph; (2) one paragraph of 16,000 characters, the cursor in its
# middle: the time from each typed letter to the screen that shows it (the
# paragraph re-wrapped at the margin; nano with --softwrap, vim with wrap).
# A screen counts as shown when the emulated terminal (python3-pyte) shows
# the text and the output then pauses for 30 ms (the time is that of its
# last byte); the median of
# RUNS (3) rounds that take the three programs in turn, the order turned
# every round (and the median of the rounds' own ratios). Ours is the read-only demo of
# tests/e2e/editor_demo.cpp (typing goes into the text at the cursor) from a
# release tree in build/bench. Needs nano and vim
# (scripts/packages.d/bench/editor_bench.txt).
#
# Then (3) the editing loop itself (tests/e2e/editing_demo.cpp): TYPEKEYS
# letters (1,000) typed one by one into the middle of the 10 MB text
# (paragraph 100,001, column 21) and into the middle of a paragraph of
# 15,000 characters (it grows to 16,000; ours takes at most 16,363),
# the time per key to the screen that shows it, beside nano and vim; the
# median of TYPERUNS runs (1). Our paragraphs are all wrapped there, as
# nano's and vim's lines are.
#
# And (4) beside vim only (nano has neither): replace-all of 100,000
# matches in a 10 MB text (ours ^Q A answered A, vim :%s///g), the time
# from the last key to the screen with the count; and reformatting a quoted
# block of 5,000 short lines to the margin of 74 (ours ^B, vim gqG with
# textwidth 74), the time to the screen that shows the block's end. The
# median of OPRUNS runs (1).
# PARTS=editing runs part (3) only, PARTS=ops part (4) only. The date and
# load are printed before the first round and after the last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
runs=${RUNS:-3}
keys=${KEYS:-20}
for p in nano vim python3; do command -v $p >/dev/null || { echo "$p is not installed (scripts/setup bench)"; exit 1; }; done
bench_build editor_demo editing_demo
demo="$build/tests/editor_demo"
editing="$build/tests/editing_demo"
typekeys=${TYPEKEYS:-1000}
typeruns=${TYPERUNS:-1}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
r = random.Random(7)
words = ("punkt netz anruf brett nachricht absender betreff bezug puffer ablage "
         "server text zeile absatz rand umbruch fenster taste block datei").split()
# 200,000 paragraphs, 10 MB, CR LF line ends; some longer than the margin.
with open(f"{work}/big.txt", "wb") as f:
    for n in range(1, 200001):
        target = r.choice((15, 25, 35, 45, 55, 70, 90))
        s = f"p{n:06d}"
        while len(s) < target:
            s += " " + r.choice(words)
        f.write(s.encode() + b"\r\n")
    f.write(b"ende des textes\r\n")
# One paragraph of 16,000 characters.
s = "anfang"
while len(s) < 16000:
    s += " " + r.choice(words)
open(f"{work}/long.txt", "wb").write(s[:16000].encode() + b"\r\n")
# For 1,000 letters typed: 15,000 characters, so that the paragraph stays
# within the 16,363 characters a paragraph grows to by editing.
open(f"{work}/long15.txt", "wb").write(s[:15000].encode() + b"\r\n")
r2 = random.Random(11)
# 10 MB, 100,000 occurrences of "qqq" (one in every second line).
with open(f"{work}/repl.txt", "wb") as f:
    f.write(b"anfang\r\n")
    for n in range(200000):
        s = r2.choice(words)
        while len(s) < 45:
            s += " " + r2.choice(words)
        if n % 2 == 0:
            s += " qqq"
        f.write(s.encode() + b"\r\n")
# 5,000 quoted lines of 20 to 40 characters, then the end.
with open(f"{work}/quote.txt", "wb") as f:
    for n in range(5000):
        s = "> " + r2.choice(words)
        target = r2.choice((20, 25, 30, 35, 40))
        while len(s) < target:
            s += " " + r2.choice(words)
        f.write(s.encode() + b"\r\n")
    f.write(b"> zitatende\r\n\r\nschluss\r\n")
PY
echo "big: $(stat -c %s "$work/big.txt") bytes, $(wc -l <"$work/big.txt") lines; long: 16,000 characters"

drv="$root/bench/editor_pty.py"
. "$root/bench/terminal_python.sh"
# The command line of each program on a file, the cursor at offset 8000
# when a third argument is given.
cmd() {
  local at=${3:-}
  case $1 in
    ours) cmdline=("$demo" "$2" 74 ${at:+$at}) ;;
    nano) cmdline=(nano -I --nohelp --softwrap ${at:++1,$((at + 1))} "$2") ;;
    vim) cmdline=(vim -u NONE -i NONE -N -n "+set wrap" ${at:+"+normal! $((at + 1))|"} "$2") ;;
  esac
}
endkey() { case $1 in ours) echo '\x1bOF' ;; nano) echo '\x1b/' ;; vim) echo G ;; esac; }
quitkeys() { case $1 in ours) echo '\x1b' ;; nano) echo '\x18n' ;; vim) echo '\x1b:qa!\r' ;; esac; }
prekeys() { case $1 in vim) echo i ;; *) echo '' ;; esac; }

cd "$work"
# report PART COLUMN-NAME... : medians of every program's rounds (the files
# PART.PROG.t, one line a round) and the medians of the rounds' own ratios.
report() {
  local part=$1
  shift
  python3 - "$work" "$part" "$root/bench" "$@" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[3])
from stats import median, column, paired
work, part, names = sys.argv[1], sys.argv[2], sys.argv[4:]
progs = [p for p in ("ours", "nano", "vim") if os.path.exists(f"{work}/{part}.{p}.t")]
col = lambda p, c: column(f"{work}/{part}.{p}.t", c)
print(f"{'ms':6}" + "".join(f"{n:>26}" for n in names) + f"   (medians of {len(col('ours', 1))} rounds)")
for p in progs:
    print(f"{p:6}" + "".join(f"{median(col(p, c)):26.2f}" for c in range(1, len(names) + 1)))
for p in progs[1:]:
    print(f"{part}, ours / {p}: " + ", ".join(f"{n} {paired(col('ours', c), col(p, c)):.2f}"
                                              for c, n in enumerate(names, 1)))
PY
}
bench_stamp start
if [ "${PARTS:-all}" = all ]; then
for run in $(seq "$runs"); do
  for prog in $(bench_order "$run" ours nano vim); do
    cmd $prog "$work/big.txt"
    read -r f e < <($py "$drv" big p000001 "ende des textes" "$(endkey $prog)" "$(quitkeys $prog)" -- "${cmdline[@]}")
    cmd $prog "$work/long.txt" 8000
    k=$($py "$drv" type "$keys" "$(prekeys $prog)" "$(quitkeys $prog)" -- "${cmdline[@]}")
    [ -n "$f" ] && [ -n "$e" ] && [ -n "$k" ] || { echo "$prog: no times" >&2; exit 1; }
    echo "$f $e $k" >>"big.$prog.t"
    echo "run $run $prog: first screen $f ms, to the end $e ms, per key $k ms"
  done
done
report big "first screen" "to the end" "per key"
fi

# (3) The editing loop: the cursor in paragraph P (from 0) at offset N.
editcmd() {
  local p=$3 n=$4
  case $1 in
    ours) cmdline=("$editing" "$2" 74 "$p" "$n") ;;
    nano) cmdline=(nano -I --nohelp --softwrap "+$((p + 1)),$((n + 1))" "$2") ;;
    vim) cmdline=(vim -u NONE -i NONE -N -n "+set wrap" "+$((p + 1))" "+normal! $((n + 1))|" "$2") ;;
  esac
}
editquit() { case $1 in ours) echo '\x1bn' ;; *) quitkeys "$1" ;; esac; }
if [ "${PARTS:-all}" = all ] || [ "${PARTS:-all}" = editing ]; then
for run in $(seq "$typeruns"); do
  for prog in $(bench_order "$run" ours nano vim); do
    editcmd $prog "$work/big.txt" 100000 20
    b=$($py "$drv" type "$typekeys" "$(prekeys $prog)" "$(editquit $prog)" -- "${cmdline[@]}")
    editcmd $prog "$work/long15.txt" 0 7500
    l=$($py "$drv" type "$typekeys" "$(prekeys $prog)" "$(editquit $prog)" -- "${cmdline[@]}")
    echo "$b $l" >>"editing.$prog.t"
    echo "editing run $run $prog: $typekeys keys, per key in the 10 MB text $b ms, in the long paragraph $l ms"
  done
done
report editing "10 MB text, per key" "long paragraph, per key"
fi

if [ "${PARTS:-all}" = all ] || [ "${PARTS:-all}" = ops ]; then
echo "repl: $(stat -c %s "$work/repl.txt") bytes, $(grep -c qqq "$work/repl.txt") lines with a match; quote: 5,001 lines"
opruns=${OPRUNS:-1}
for run in $(seq "$opruns"); do
  for prog in $(bench_order "$run" ours vim); do
    case $prog in
      ours)
        cmdline=(env EDITDEMO_FIND=qqq EDITDEMO_REPLACE=rrrr "$editing" "$work/repl.txt" 74)
        a=$($py "$drv" op anfang "Textstellen ersetzt" '\x11aA' '\x1bn' -- "${cmdline[@]}")
        cmdline=("$editing" "$work/quote.txt" 74)
        b=$($py "$drv" op "> " "zitatende" '\x02' '\x1bn' -- "${cmdline[@]}")
        ;;
      vim)
        cmdline=(vim -u NONE -i NONE -N -n "+set wrap" "$work/repl.txt")
        a=$($py "$drv" op anfang "substitutions" ':%s/qqq/rrrr/g\r' "$(quitkeys vim)" -- "${cmdline[@]}")
        cmdline=(vim -u NONE -i NONE -N -n "+set wrap tw=74" "$work/quote.txt")
        b=$($py "$drv" op "> " "zitatende" 'gqG' "$(quitkeys vim)" -- "${cmdline[@]}")
        ;;
    esac
    echo "$a $b" >>"ops.$prog.t"
    echo "ops run $run $prog: replace-all $a ms, reformat $b ms"
  done
done
report ops "replace-all 100,000" "reformat 5,000 lines"
fi
bench_stamp end

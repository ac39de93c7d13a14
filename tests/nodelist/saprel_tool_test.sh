#!/usr/bin/env bash
# "dunrik Saprel" as a command-line tool: its help and exit code 1 for too
# few arguments; a difference file generated between two list issues,
# applied by us and by ifcico's nlpatch, gives the same list (cmp), which
# is the generated next issue; the old list and the node index go; a
# missing list is refused; shrinking from the command line.
set -euo pipefail
nlpatch=/usr/lib/ifmail/nlpatch
[ -x "$nlpatch" ] || { echo "nlpatch is missing (apt-get install ifcico)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home without a chosen language: the tools speak German.
export DUNRIK_HOME="$work/home"
export DUNRIK_HOME="$work/home"
fail() { echo "FAIL: $*"; exit 1; }

# Too few arguments: the help page, exit code 1.
for args in "Saprel" "Saprel NODELIST.045" "saprel -s NODELIST.045"; do
  set +e
  out=$(cd "$work" && "$DUNRIK_BIN" $args 2>&1 </dev/null); rc=$?
  set -e
  [ "$rc" = 1 ] || fail "$args: exit $rc"
  echo "$out" | grep -q "Diff einbinden:   dunrik Saprel <Nodeliste> <Diff-File>" || fail "$args: no help: $out"
  echo "$out" | grep -q -- "----------------  Nodelisten-Bearbeitung .* beta" || fail "$args: no banner in German"
done

# The oracle: both tools apply the same generated difference file.
mkdir -p "$work/us" "$work/peer/out" "$work/peer/in"
python3 "$DUNRIK_SOURCE_DIR/tests/nodelist/nodediff_gen.py" "$work/us" 3000 0.05
cp "$work/us/NODELIST.045" "$work/peer/nodelist.045"
cp "$work/us/NODEDIFF.052" "$work/peer/nodediff.052"
mv "$work/us/NODELIST.052" "$work/expected"
printf '%s\n' "logfile $work/peer/log" "debugfile $work/peer/debug" "address 2:100/999" \
  "nodelist $work/peer/nodelist" "outbound $work/peer/out" "inbound $work/peer/in" >"$work/peer/config"
(cd "$work/peer" && timeout 60 "$nlpatch" -I config nodelist.045 nodediff.052) || fail "nlpatch: exit $?"
touch "$work/us/nodelist.idx"
out=$(cd "$work/us" && timeout 60 "$DUNRIK_BIN" Saprel NODELIST.045 NODEDIFF.052 2>&1) || fail "Saprel: exit $?: $out"
echo "$out" | grep -q "NODELIST.045 + NODEDIFF.052 -> NODELIST.052" || fail "no file line: $out"
echo "$out" | grep -q "ok\." || fail "no ok: $out"
cmp "$work/us/NODELIST.052" "$work/peer/nodelist.052" || fail "not the list nlpatch made"
head -c -1 "$work/expected" | cmp - "$work/us/NODELIST.052" || fail "not the next issue"
[ ! -e "$work/us/NODELIST.045" ] || fail "the old list is still there"
[ ! -e "$work/us/nodelist.idx" ] || fail "the node index is still there"
[ ! -e "$work/us/saprel.\$\$\$" ] || fail "the work file is left"

# A difference file of another issue changes nothing.
set +e
out=$(cd "$work/us" && "$DUNRIK_BIN" Saprel NODELIST.052 NODEDIFF.052 2>&1); rc=$?
set -e
[ "$rc" = 1 ] || fail "wrong issue: exit $rc"
echo "$out" | grep -q "Falsche NodeDiff- oder NodeList-Version" || fail "wrong issue: $out"
cmp "$work/us/NODELIST.052" "$work/peer/nodelist.052" || fail "the list changed"

# A missing list is refused.
set +e
out=$(cd "$work/us" && "$DUNRIK_BIN" Saprel NOLIST.001 NODEDIFF.052 2>&1); rc=$?
set -e
[ "$rc" = 1 ] || fail "missing list: exit $rc"
echo "$out" | grep -q "NOLIST.001 ist nicht vorhanden." || fail "missing list: $out"

# Shrinking to zone 2 and region 1:101: every line stays in its place, net
# lines stay, node lines elsewhere become ";".
lines=$(wc -l <"$work/us/NODELIST.052")
(cd "$work/us" && "$DUNRIK_BIN" Saprel -S NODELIST.052 2 1:101 >/dev/null) || fail "shrink: exit $?"
[ "$(wc -l <"$work/us/NODELIST.052")" = "$lines" ] || fail "shrink changed the line count"
awk -F, '
  { sub(/\r$/, "") }
  $1 == "Zone" { zone = $2; region = 0; next }
  $1 == "Region" { region = $2; next }
  $1 == "Host" || /^;/ || NF < 2 { next }
  { if (!(zone == 2 || (zone == 1 && region == 101))) { print "kept: " zone ":" region " " $0; bad = 1 } }
  END { exit bad }' "$work/us/NODELIST.052" || fail "shrink kept other nodes"
grep -q $'^;\r$' "$work/us/NODELIST.052" || fail "nothing was removed"
set +e
out=$(cd "$work/us" && "$DUNRIK_BIN" Saprel -s NODELIST.052 x 2>&1); rc=$?
set -e
[ "$rc" = 1 ] || fail "bad zone: exit $rc"
echo "$out" | grep -q "Zone-Angabe: x" || fail "bad zone: $out"
echo "Saprel tool: ok"

#!/usr/bin/env bash
# The program's ways in and out without a terminal: the build line on every
# run, a first argument naming a built-in tool runs that tool (any case, only
# the first argument), the refusal inside the program's own shell, and the
# interactive program refusing to run without a terminal.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export DUNRIK_HOME="$work/home" DEBUG="*$work/debug.txt"

# A tool run without its arguments prints its help and fails; the build line
# comes first.
set +e
out=$("$DUNRIK_BIN" sApReL 2>&1 </dev/null); rc=$?
set -e
[ "$rc" = 1 ] || { echo "unbuilt tool: exit $rc"; exit 1; }
echo "$out" | head -1 | grep -q "^Übersetzt um .* am .* mit Compiler .* für " || { echo "no build line: $out"; exit 1; }
echo "$out" | grep -q "Diff einbinden:   dunrik Saprel <Nodeliste> <Diff-File>"
echo "$out" | grep -q "Fehler:" && { echo "a tool run ended with the exit handler's line"; exit 1; }

# Inside the program's own shell: the refusal, before the banner; exit 1.
set +e
out=$(PROMPT='[DW]$P$G' "$DUNRIK_BIN" </dev/null 2>&1); rc=$?
set -e
[ "$rc" = 1 ] || { echo "shell refusal: exit $rc"; exit 1; }
echo "$out" | grep -q "Type EXIT to return to Tamrix." || { echo "no refusal: $out"; exit 1; }
echo "$out" | grep -q "beta" && { echo "banner before the refusal"; exit 1; }

# A word that only begins with a tool name is no tool: the interactive
# program starts, writes its banner and, without a terminal, stops.
set +e
out=$("$DUNRIK_BIN" KELMX </dev/null 2>&1); rc=$?
set -e
[ "$rc" = 1 ] || { echo "no terminal: exit $rc"; exit 1; }
echo "$out" | grep -q "Tamrix .* (Linux) beta" || { echo "no banner: $out"; exit 1; }
echo "$out" | grep -q "no terminal" || { echo "no reason given: $out"; exit 1; }
echo "$out" | grep -q "Fehler:" && { echo "an orderly stop reported an error: $out"; exit 1; }
echo "start and tool dispatch: ok"

#!/usr/bin/env bash
# "dunrik Client" from a shell speaks the language the user chose at the
# first start (the choice file in the program directory names the language
# file beside the program): a call without a server file and one with a
# missing server file, each refused with exit code 2, in English and German.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() {
  local lang=$1 usage=$2 missing=$3 out rc
  mkdir -p "$work/$lang"
  printf 'TAMRIX-%s.RES\r\n' "$lang" > "$work/$lang/tamrix.rsp"
  rc=0; out=$(cd / && DUNRIK_HOME="$work/$lang" "$DUNRIK_BIN" client 2>&1) || rc=$?
  [ "$rc" = 2 ] || { echo "$lang: exit code $rc: $out"; exit 1; }
  grep -qF "$usage" <<<"$out" || { echo "$lang: no usage line: $out"; exit 1; }
  rc=0; out=$(cd / && DUNRIK_HOME="$work/$lang" "$DUNRIK_BIN" Client NOSUCH 2>&1) || rc=$?
  [ "$rc" = 2 ] || { echo "$lang: exit code $rc: $out"; exit 1; }
  grep -qF "$missing" <<<"$out" || { echo "$lang: no missing-file line: $out"; exit 1; }
  grep -qF "NOSUCH.BFG" <<<"$out" || { echo "$lang: the file is not named: $out"; exit 1; }
}
check E "Call: dunrik Client <server file>" "No server file: "
check D "Aufruf: dunrik Client <Serverdatei>" "Keine Serverdatei: "
echo "client tool: usage and a missing server file in English and German: all checks passed"

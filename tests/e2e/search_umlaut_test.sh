#!/usr/bin/env bash
# A search with umlauts typed on a UTF-8 terminal (tmux), in English and in
# German: the same sentence is stored in code page 437, ISO-8859-1 and
# UTF-8, and once spelt out. A regular expression ("r") and a plain search
# find it in each charset; the found messages open as the list of marked
# messages with its count line.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram search-umlaut

zbuffer "$work/FROGS.ZER" <<'PY'
from zbuffer import msg, write
bodies = [("cp437", b"Wir f\x81rchten die Fr\x94sche.\r\n"), ("latin1", b"Wir f\xfcrchten die Fr\xf6sche.\r\n"),
          ("utf8", "Wir fürchten die Frösche.\r\n".encode()), ("spelt", b"Wir fuerchten die Froesche.\r\n"),
          ("none", b"Nur Kr\x94ten hier.\r\n")]
for n, (name, body) in enumerate(bodies):
    msg("/DUNRIK/FROGS", f"f{n}@example.org", f"Frogs {name}", "20261205120000", f"f{n}@example.org", body)
write()
PY

# search TEXT OPTIONS: Search, Full text from the board list with the text
# and the options given (both fields cleared first).
search() {
  tm send-keys -t demo F10
  sleep 0.3
  tm send-keys -t demo -l s
  waitfor "$w_fulltext"
  tm send-keys -t demo -l "$w_fulltextkey"
  waitfor "$w_searchfor"
  # shellcheck disable=SC2046
  tm send-keys -t demo End $(printf 'BSpace %.0s' $(seq 30))
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Down
  # shellcheck disable=SC2046
  tm send-keys -t demo End $(printf 'BSpace %.0s' $(seq 8))
  tm send-keys -t demo -l "$2"
  tm send-keys -t demo Enter Enter
}
# found TEXT OPTIONS N SUBJECTS...: the search finds the N messages named.
found() {
  local text=$1 opts=$2 n=$3 s
  shift 3
  search "$text" "$opts"
  waitfor "$w_marked: $n"
  for s in "$@"; do pane | grep -qF "Frogs $s" || fail "$text ($opts): not listed: $s"; done
  pane | grep -qF "Frogs none" && fail "$text ($opts): the message without it is listed"
  tm send-keys -t demo Escape
  gone "$w_marked"
  waitfor "/DUNRIK/FROGS"
}

for lang in e d; do
  if [ "$lang" = d ]; then
    w_fulltext="Volltext"; w_fulltextkey=v; w_searchfor="Suche"; w_marked="Markierte Nachrichten"
  else
    w_fulltext="Full text"; w_fulltextkey=f; w_searchfor="Search for"; w_marked="Marked messages"
  fi
  firststart "$work/FROGS.ZER" "/DUNRIK/FROGS" "$lang" "$(notice "$lang")" "$work/home-$lang"
  found "fürchten" r 3 cp437 latin1 utf8
  found "Frösche" r 3 cp437 latin1 utf8
  found "f[uü]e?rchten" r 4 cp437 latin1 utf8 spelt
  found "FRÖSCHE" ri 3 cp437 latin1 utf8
  found "fürchten" "" 3 cp437 latin1 utf8
  found "frösche" au 4 cp437 latin1 utf8 spelt
  quitprogram
done
echo "search with umlauts in every charset, in English and German: all checks passed"

#!/usr/bin/env bash
# The POP3/SMTP journey (journey_pop3_test.sh) in both languages, on a real
# terminal (tmux, 80x25, UTF-8): German first, then English, each from an
# empty program directory against its own dovecot and aiosmtpd. Every
# screen captured along the way is in the chosen language and none shows
# the marker of a missing text ("fehlt:").
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram journeylang
. "$(dirname "$0")/journey_lib.sh"

for lang in d e; do
  pop3peers "lang-$lang"
  pop3journey "$lang"
  quitprogram
  stoppeers
  n=$(ls "$jdir/screens" | wc -l)
  [ "$n" -ge 10 ] || { echo "only $n screens captured"; exit 1; }
  if grep -l "fehlt:" "$jdir"/screens/*; then echo "a text is missing ($lang)"; exit 1; fi
  if [ "$lang" = d ]; then
    grep -q "Betreff" "$jdir/screens/10-senddialog" || { cat "$jdir/screens/10-senddialog"; echo "not German"; exit 1; }
    grep -q "Einzeln" "$jdir/screens/03-netcallmenu" || { echo "menu not German"; exit 1; }
  else
    grep -q "Subject" "$jdir/screens/10-senddialog" || { cat "$jdir/screens/10-senddialog"; echo "not English"; exit 1; }
    grep -q "Betreff\|Einzeln" "$jdir"/screens/* && { echo "German on an English screen"; exit 1; }
  fi
done
echo "POP3/SMTP journey in German and English, no missing text on any screen: all checks passed"

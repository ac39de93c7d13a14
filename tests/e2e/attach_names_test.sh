#!/usr/bin/env bash
# A file whose name has umlauts, typed into the attach field (tmux, UTF-8,
# 80x25), in English and in German: the list takes it and shows its name.
# Opening its text (UTF-8 with Cyrillic, which the editor's code page
# lacks) asks first; answered No, the text stays. After sending,
# `dunrik Torvik -zu` and Python's email package find the name
# RFC 2231-encoded and the text as written.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram attachnames

greetingfixture "$work/FIX.ZER"
file="$work/Grüße.txt"
printf 'Grüße, Привет\n' > "$file"

for lang in e d; do
  if [ "$lang" = d ]; then
    w_subject="Betreff"; w_save="Speichern?"; w_senddialog="Abbruch"
    title="Brettnachricht"; text="(Text)"; addkeys="n d"; asked="Trotzdem bearbeiten?"; editkey=b; endkey=e
    attachtitle="Datei anhängen"; edittext="Text bearbeiten"
    listed="Runter"
  else
    unset w_subject w_save w_senddialog
    title="Board message"; text="(text)"; addkeys="a f"; asked="Edit anyway?"; editkey=e; endkey=n
    attachtitle="Attach file"; edittext="Edit text"
    listed="Down"
  fi
  firststart "$work/FIX.ZER" "/DUNRIK/TALK" "$lang" "$(notice "$lang")" "$work/home-$lang"
  ontoboard "/DUNRIK/TALK"
  writetodialog "$title" "Names $lang" "The main text."
  tm send-keys -t demo t
  waitfor "$text"
  # shellcheck disable=SC2086
  tm send-keys -t demo $addkeys
  waitfor "$attachtitle"
  tm send-keys -t demo -l "$file"
  tm send-keys -t demo Enter
  waitfor "$listed"
  pane | grep -qF "Grüße.txt" || fail "the typed name is not listed"
  # Its text in the editor: the question comes first; No keeps it.
  tm send-keys -t demo "$editkey"
  waitfor "$edittext"
  tm send-keys -t demo t
  waitfor "$asked"
  tm send-keys -t demo n
  gone "$asked"
  waitfor "$listed"
  tm send-keys -t demo "$endkey"
  waitfor "${w_senddialog:-Recipient}"
  tm send-keys -t demo S
  gone "${w_senddialog:-Recipient}"
  quitprogram

  buf=$(outbuffer)
  [ -n "$buf" ] || fail "no outgoing buffer"
  spool="$work/spool-$lang"
  mkdir "$spool"
  (cd "$work" && "$DUNRIK_BIN" Torvik -zu "$buf" "$spool" mypoint uucpserver > torvik.log 2>&1) ||
    { cat "$work/torvik.log"; fail "Torvik -zu failed"; }
  python3 "$(dirname "$0")/../send/sent_parts_check.py" "$spool" "Names $lang" "$work/parts-$lang.txt" ||
    fail "the article does not read back soundly"
  grep -qF "$(printf '8bit\tGrüße.txt\tGrüße, Привет\\n')" "$work/parts-$lang.txt" ||
    { cat "$work/parts-$lang.txt"; fail "name or text not as written"; }
done
cmp -s "$file" <(printf 'Grüße, Привет\n') || fail "the file on disk changed"

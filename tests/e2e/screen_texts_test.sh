#!/usr/bin/env bash
# Texts shown whole and as this system has them (tmux, 80x25), in English
# and German:
# - paths: the file name of "i" (send a binary file) and the overwrite
#   question of Message, Extract show the path as it is on disk (slashes,
#   its case); the holiday editor's status line shows its file whole;
# - the function-key editor's form keeps "600 KB" beside its field; an
#   empty password field shows no stars;
# - the password question of Config, Options, Password fits its box;
# - the delete question of a message that others answer is one sentence;
#   deleting an unsent message says what happens to it;
# - the board list's read mode on row 2 survives a resize under a menu;
# - Config, Paths shows the directories and "dunrik /h" its option files
#   with one separator, as on disk;
# - "dunrik /h" lines up all its options in one column.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram screentexts
row() { pane | sed -n "$1p"; }
menu() { tm send-keys -t demo F10; sleep 0.3; local k; for k in "$@"; do tm send-keys -t demo -l "$k"; sleep 0.3; done; }
# back: Esc until the board list shows as it did after the start.
back() {
  local i
  for i in 1 2 3 4 5; do
    [ "$(pane | sed -n '2,24p')" = "$boards" ] && return 0
    tm send-keys -t demo Escape
    sleep 0.3
  done
  [ "$(pane | sed -n '2,24p')" = "$boards" ] || fail "not back on the board list"
}

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "g1@example.org", "A first message.\r\n")
msg("/DUNRIK/TALK", "otto@example.org", "Re: Greeting", "20261205130000", "g2@example.org", "An answer.\r\n",
    ["BEZ: g1@example.org"])
write()
PY
printf 'old\n' > "$work/exists.MSG"

for lang in e d; do
  home="$work/home-$lang"
  if [ $lang = d ]; then
    L_opt=o L_kbd=t L_chg=g L_hol=f L_msg=n L_ext=e L_extmsg=n
    T_paths="Temporäre Dateien"; T_log=Logdateien; T_pwd="Welches Passwort"; T_del="Diese Nachricht"; T_unsent="versandte Nachricht"; T_exists="existiert bereits"
    w_subject=Betreff w_save=Speichern w_senddialog="Empfänger" t_board=Brettnachricht
  else
    L_opt=o L_kbd=k L_chg=c L_hol=h L_msg=m L_ext=e L_extmsg=m
    T_paths="Temporary files"; T_log="Log files"; T_pwd="Which password"; T_del="Delete this message"; T_unsent="sent yet"; T_exists="already exists"
    w_subject=Subject w_save="Save it?" w_senddialog=Recipient t_board="Board message"
  fi
  firststart "$work/FIX.ZER" "/DUNRIK/TALK" "$lang" "$(notice "$lang")" "$home"
  sleep 0.5
  boards=$(pane | sed -n '2,24p')

  # The read mode on row 2, before and after a resize under an open menu.
  mode=$(row 2 | sed 's/.*Info *//' | awk '{print $1}')
  [ -n "$mode" ] || fail "$lang: no read mode on row 2"
  menu c
  tm resize-window -t demo -x 100 -y 30
  sleep 1
  tm resize-window -t demo -x 80 -y 25
  sleep 1
  row 2 | grep -qF -- "$mode" || fail "$lang: the read mode left row 2 with the resize"
  back

  # Board list "i": the file field shows the send directory as on disk.
  tm send-keys -t demo i
  waitfor "*.*"
  pane | grep -F "*.*" | grep -qF '\' && fail "$lang: a backslash in the file name"
  pane | grep -qF "SEND/*.*" || fail "$lang: the send directory not shown as a path"
  back

  # Config, Paths: the directories as on disk, with one separator.
  menu c p
  waitfor "$T_paths"
  pane | sed -n '3,24p' | grep -qF '\' && fail "$lang: a backslash in Config, Paths"
  # The log directory ends in "LOG/" unless the field is too narrow (►).
  logrow=$(pane | grep -F "$T_log")
  [[ "$logrow" == *"LOG/ "* || "$logrow" == *"►"* ]] || fail "$lang: Config, Paths: $logrow"
  back

  # Config, Options, Password: the question fits its box.
  menu c "$L_opt" p
  sleep 0.5
  tm send-keys -t demo Enter
  waitfor "$T_pwd"
  row "$(pane | grep -nF "$T_pwd" | cut -d: -f1)" | grep -q "? *│" || fail "$lang: the password question runs over the frame"
  back

  # The function-key editor's form: the memory field and its unit.
  menu c "$L_kbd" s
  sleep 0.5
  tm send-keys -t demo Enter
  waitfor "AUTOEXEC"
  pane | grep -qF "600 KB" || fail "$lang: the memory field covers its unit"
  back

  # The server editor's mail topic: its empty passwords show no stars.
  menu e s
  sleep 0.5
  tm send-keys -t demo e
  sleep 0.5
  tm send-keys -t demo Down Enter
  sleep 1
  pane | grep -qF "****" && fail "$lang: an empty password field shows stars"
  back

  # The holiday editor: its file whole in the status line.
  menu c "$L_chg" "$L_hol"
  waitfor "FEIERTAG"
  pane | grep -qF "FEIERTAG.DAT" || fail "$lang: the holiday file cut in the status line"
  pane | grep -F "FEIERTAG" | grep -qF '\' && fail "$lang: a backslash in the holiday file"
  tm send-keys -t demo Escape
  sleep 0.5
  pane | grep -qF "FEIERTAG" && { tm send-keys -t demo -l n; sleep 0.3; }
  back

  # The message list: extract onto an existing file; delete the first.
  ontoboard "/DUNRIK/TALK"
  tm send-keys -t demo Enter
  waitfor "Re: Greeting"
  tm send-keys -t demo Home
  sleep 0.3
  menu "$L_msg" "$L_ext" "$L_extmsg"
  sleep 0.5
  tm send-keys -t demo C-y
  tm send-keys -t demo -l "$work/exists.MSG"
  tm send-keys -t demo Enter
  waitfor "$T_exists"
  pane | grep -F "$T_exists" | grep -qF '\' && fail "$lang: a backslash in the overwrite question"
  pane | grep -F "$T_exists" | grep -qF "exists.MSG" || fail "$lang: the overwrite question changes the file's name"
  tm send-keys -t demo Escape
  sleep 0.5
  tm send-keys -t demo Home
  sleep 0.3
  tm send-keys -t demo k
  waitfor "$T_del"
  q=$(pane | grep -F "$T_del")
  grep -qF '.?' <<<"$q" && fail "$lang: the delete question ends in \".?\""
  grep -qF '?' <<<"$q" || fail "$lang: the delete question is not one sentence: $q"
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Escape
  waitfor "/DUNRIK/TALK"

  # An unsent message: the error says it is not deleted.
  ontoboard "/DUNRIK/TALK"
  writetodialog "$t_board" "Unsent one" "Not sent yet."
  tm send-keys -t demo S
  gone "$w_senddialog"
  tm send-keys -t demo Enter
  waitfor "Unsent one"
  tm send-keys -t demo End
  sleep 0.3
  tm send-keys -t demo k
  waitfor "$T_unsent"
  pane | grep -qiE "deleted|gelöscht" || fail "$lang: the error does not say what happens"
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Escape
  sleep 0.3
  quitprogram

  # dunrik /h: every option in one column.
  runprogram "$home" "$DUNRIK_BIN" /h
  waitfor "/nr:box"
  h=$(pane | grep -F "/h /?" | sed 's|/h /?.*||' | wc -c)
  nr=$(pane | grep -F "/nr:box" | sed 's|/nr:box.*||' | wc -c)
  [ "$h" = "$nr" ] || fail "$lang: /nr:box stands in column $nr, /h in $h"
  # The option files as on disk, with one separator.
  for i in 1 2 3; do pane | grep -qF "AUTOEXEC/*.OPT" && break; tm send-keys -t demo Enter; sleep 0.5; done
  pane | grep -qF "AUTOEXEC/*.OPT" || fail "$lang: /h does not name AUTOEXEC/*.OPT"
  pane | grep -qF "AUTOEXEC/*.par" || fail "$lang: /h does not name AUTOEXEC/*.par"
  pane | grep -qF 'AUTOEXEC\' && fail "$lang: /h names AUTOEXEC with a backslash"
  tm send-keys -t demo Enter
  sleep 0.3
  tm send-keys -t demo Enter
  waitfor "EXIT="
done
echo "screen texts: paths as on disk, fields, questions and row 2 whole, in English and German: all checks passed"

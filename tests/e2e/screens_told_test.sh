#!/usr/bin/env bash
# What the screens tell a new user, on a real terminal (tmux, 80x25), in
# English and in German:
# - a program directory given relative ($DUNRIK_HOME=rel/LANG) lies below
#   the directory the program was started in;
# - row 2 names what the keys of the view do: the board list's line, and
#   the message list's with its answer key b, which the list's and the
#   reader's help pages (F1) explain too;
# - Search, Special lines its fields up, keeps "KB" behind a full size
#   field and has a help page for every field;
# - Netcall, Single on a client server without mail or news server, and
#   Fido, Request, Crash without a Fido server, say what is missing;
# - the client directory refuses a path and keeps what was typed;
# - on a Fido server: a crash call without point number shows the whole
#   refusal; with one, the address field answers an unlisted address with
#   its error and a sysop's name with the matching nodes.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram screenstold
row() { pane | sed -n "${1}p"; }
# The column at which TEXT starts on the screen (0: not shown).
colof() { pane | awk -v t="$1" '{ i = index($0, t); if (i) { print i; exit } } END { if (!i) print 0 }'; }
# Waits until TEXT is shown, the blanks of justified lines squeezed.
shown() {
  for i in $(seq 100); do pane | tr -s ' ' | grep -qF -- "$1" && return 0; sleep 0.1; done
  fail "not shown: $1"
}
# menu KEY...: F10 and the hot keys, a pause after each menu opens.
menu() {
  tm send-keys -t demo F10
  for key in "$@"; do tm send-keys -t demo "$key"; sleep 0.5; done
}
# refusal TEXT: a box with TEXT, closed with Enter.
refusal() { waitfor "$1"; tm send-keys -t demo Enter; gone "$1"; }
greetingfixture "$work/greeting.zer"

for lang in e d; do
  if [ $lang = e ]; then
    boardline="All  b-Write  Textfile  Binary  Special  List"
    msgline="Special  b-Answer  ^B-Quote  Private  Hold  Delete  Print  Info"
    answerhelp="b answers the message" readhelp="b answers it" helptitle="Help:"
    search=s special=p sender=Sender subject=Subject sizefrom="Size from" nohelp="No help for this topic"
    single=s nosrv="no mail or news server is set" nofido="No default Fido server is set."
    plain="The client directory must be one plain directory name," edit=e servers=s
    refused="please correct the server settings." unlisted="This address is not in the nodelist."
    crashtitle="Crash call"
  else
    boardline="Alle  Brief  Textfile  Binär  Spezial  Lesen"
    msgline="Spezial  b-Antwort  ^B-Zitat  Privat  Halten  Löschen  Drucken  Info"
    answerhelp="b beantwortet die Nachricht" readhelp="b beantwortet sie" helptitle="Hilfe:"
    search=s special=s sender=Absender subject=Betreff sizefrom="Größe von" nohelp="Keine Hilfe zu diesem Thema"
    single=e nosrv="kein Mail- oder News-Server eingetragen" nofido="Es ist keine Fido-Standardbox eingestellt."
    plain="Das Client-Verzeichnis muß ein einfacher Verzeichnisname sein," edit=e servers=s
    refused="bitte die Boxeinstellungen berichtigen." unlisted="Diese Adresse steht nicht in der Nodeliste."
    crashtitle="Crash-Anruf"
  fi

  # A first start in the relative home rel/LANG (the pane starts in $work).
  mkdir -p "$work/rel/$lang"
  printf '2001010000\r\n' > "$work/rel/$lang/NEUES.DAT"
  runprogram "rel/$lang" "$DUNRIK_BIN" "/ip:$work/greeting.zer"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo $lang
  firstserver
  waitfor "$(notice $lang)"
  tm send-keys -t demo Enter
  waitfor "/DUNRIK/TALK"
  [ -f "$work/rel/$lang/BOX.BFG" ] || fail "$lang: the relative home is not below the start directory"
  row 2 | grep -qF "  $boardline" || fail "$lang: the board list's key line"

  # The message list: its key line, and its help page names the answer key.
  ontoboard "/DUNRIK/TALK"
  tm send-keys -t demo Enter
  waitfor "Greeting"
  for i in $(seq 50); do row 2 | grep -qF "  $msgline" && break; sleep 0.1; done
  row 2 | grep -qF "  $msgline" || fail "$lang: the message list's key line"
  tm send-keys -t demo F1
  shown "$answerhelp"
  tm send-keys -t demo Escape
  sleep 0.5
  # So does the reader's.
  tm send-keys -t demo Enter
  waitfor "A first message."
  tm send-keys -t demo F1
  shown "$readhelp"
  tm send-keys -t demo Escape
  sleep 0.5
  tm send-keys -t demo Escape
  gone "A first message."
  tm send-keys -t demo Escape
  gone "Greeting"

  # Search, Special: the fields of a column start in one column; the size
  # field keeps its unit; F1 on the subject field has its page.
  menu $search $special
  waitfor "$sizefrom"
  tm send-keys -t demo -l xxsender
  tm send-keys -t demo Tab
  tm send-keys -t demo -l yysubject
  tm send-keys -t demo F1
  waitfor "$helptitle"
  pane | grep -qF "$nohelp" && fail "$lang: no help page for the subject field"
  tm send-keys -t demo Escape
  gone "$helptitle"
  tm send-keys -t demo Tab
  tm send-keys -t demo -l zztext
  for i in 1 2 3 4 5; do tm send-keys -t demo Tab; done
  tm send-keys -t demo -l 12345
  waitfor "12345 KB"
  [ "$(colof xxsender)" = "$(colof yysubject)" ] && [ "$(colof yysubject)" = "$(colof zztext)" ] ||
    fail "$lang: the fields of Special do not line up"
  discardform "$lang"
  gone "$sizefrom"

  # Netcall, Single: the client server has no server to call.
  menu t $single
  refusal "$nosrv"
  # Fido, Request, Crash: there is no Fido server.
  menu f r c
  refusal "$nofido"

  # The client directory (seventh field of the Client topic) refuses a path
  # and keeps it as typed.
  menu $edit $servers
  waitfor "user@example.org"
  tm send-keys -t demo e
  sleep 0.5
  tm send-keys -t demo Enter
  waitfor "Box"
  waitfor "dunrik Client"
  for i in 1 2 3 4 5 6; do tm send-keys -t demo Tab; done
  tm send-keys -t demo -l /home/user/rc1/
  tm send-keys -t demo Tab
  refusal "$plain"
  pane | grep -qF "/HOME/USER/RC1/" || fail "$lang: the refused directory is not kept as typed"
  pane | grep -qF "HOMEUSERRC1" && fail "$lang: the directory lost its separators"
  # Esc leaves the changed form without keeping it (its question answered
  # Yes), and then the list.
  discardform "$lang"
  for i in 1 2 3; do
    pane | grep -qF "user@example.org" || break
    tm send-keys -t demo Escape
    sleep 0.5
  done
  gone "user@example.org"
  quitprogram

  # A Fido server with a nodelist.
  home="$work/fido-$lang"
  firstservertypestart Fido 2:5020/999 "Max Muster" $lang
  mkdir -p "$home/FIDO"
  printf 'Zone,2,Europe,Somewhere,Coordinator,00-00,300,CM\r\nHost,5020,Net_5020,Moscow,Host,7-095-1,9600,CM\r\n,999,Binkd_Test,Loopback,Tester,7-095-2,9600,CM,XA\r\n,998,Other_Node,Elsewhere,Tester,7-095-3,9600,CM,XA\r\n' > "$home/FIDO/NODELIST.045"
  printf 'Listfile=NODELIST.###\r\nNumber=45\r\nDoDiff=N\r\nFormat=1\r\n\r\n' > "$home/FIDO/NODELST.CFG"
  bfg=$(find "$home" -maxdepth 1 -iname '*.bfg' | head -1)
  for point in "" 1; do
    sed -i "s/^Pointname=.*/Pointname=$point/" "$bfg"
    runprogram "$home" "$DUNRIK_BIN"
    waitfor "$(notice $lang)"
    tm send-keys -t demo Enter
    gone "$(notice $lang)"
    for i in $(seq 300); do [ -f "$home/FIDO/NODELIST.IDX" ] && break; sleep 0.1; done
    sleep 0.5
    menu f r c
    if [ -z "$point" ]; then
      # The whole refusal, wrapped in its box.
      waitfor "2:5020/999:"
      for i in $(seq 50); do pane | grep -qF "${refused##* }" && break; sleep 0.1; done
      pane | tr -s ' \n' ' ' | tr -d '│' | tr -s ' ' | grep -qF "$refused" || fail "$lang: the refusal is cut"
      tm send-keys -t demo Enter
      gone "2:5020/999:"
    else
      waitfor "$crashtitle"
      tm send-keys -t demo -l 2:5020/7
      tm send-keys -t demo Enter
      refusal "$unlisted"
      tm send-keys -t demo C-y
      tm send-keys -t demo -l Tester
      tm send-keys -t demo Enter
      waitfor "Other Node, Elsewhere"
      waitfor "Binkd Test, Loopback"
      tm send-keys -t demo Escape
      gone "Other Node, Elsewhere"
      discardform "$lang"
      sleep 0.5
    fi
    quitprogram
  done
  unset home
done
echo "what the screens tell, in English and German: all checks passed"

#!/usr/bin/env bash
# The command-line tools speak the language chosen at the first start and
# name themselves as they are called ("dunrik Kelm"): a new user's first
# start in English and in German (tmux), then each tool's help page (alone
# and with -?) and a message of each in that home, shown in the pane of the
# real binary; the build line and the banner of the nodelist tool in the
# language too.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram tools
tm resize-window -t demo -x 132 -y 50

# tool HOME ARGS...: runs the program with ARGS in HOME and waits for its end.
tool() {
  local h=$1; shift
  runprogram "$h" "$DUNRIK_BIN" "$@"
  waitfor "SANE="
  # Every text the tool asked for exists in the language.
  ! pane | grep -qF "fehlt: [" || fail "a text is missing"
}
# shows TEXT...: each text is on the screen.
shows() { local t; for t in "$@"; do pane | grep -qF -- "$t" || fail "missing: $t"; done; }
# hides TEXT...: none of the texts is on the screen.
hides() { local t; for t in "$@"; do ! pane | grep -qF -- "$t" || fail "unexpected: $t"; done; }

for lang in e d; do
  home="$work/home-$lang"
  firstservertypestart RFC/Client Box user@example.org "$lang"
  cd "$work"
  if [ "$lang" = e ]; then
    # English throughout: the words of the German texts never show.
    german=(Fehler Schalter Datei Puffer Nachricht Eingabe "Anhang C" TAMRIX.TXT)
    tool "$home" Kelm
    shows "Syntax:    dunrik Kelm [switches] <source file> [destination file]" "-r   repair the buffer" "EXIT=2"
    hides "${german[@]}" "Syntax:    KELM"
    tool "$home" Kelm -r Missing.zer
    shows 'Error: File "Missing.zer" does not exist or cannot be read.' "EXIT=2"
    hides "${german[@]}" MISSING.ZER
    tool "$home" Torvik
    shows "converter ZConnect <-> RFC/UUCP/SMTP with MIME" "dunrik Torvik -zu [switches] <source file> <spool dir>" \
      "-noMIME =  no MIME headers where none are needed" "EXIT=1"
    hides "${german[@]}" "trv -"
    tool "$home" Torvik -uz 'nothing*' out.zc
    shows "Source file missing"
    tool "$home" Rendax
    shows "Convert the private mails of a buffer:  dunrik Rendax <buffer> [user name]" "EXIT=1"
    hides "${german[@]}" RENDAX
    tool "$home" Rendax missing.zc
    shows "Buffer does not exist!" "EXIT=1"
    tool "$home" Tulvo -zf
    shows "ZConnect <-> Fido converter" "dunrik Tulvo -fz -hBoardLevel" "InPKT may hold wildcards." "EXIT=1"
    hides "${german[@]}" TULVO
    tool "$home" Tulvo -zf -h/FIDO/ missing.zc out.pkt 2:2/2.1 2:2/2
    shows "Error: Input file missing: missing.zc"
    tool "$home" Ombrel
    shows "QuickMail:  dunrik Ombrel [-qz|zq] [-g] <input> <output>" "order info files" "EXIT=1"
    hides "${german[@]}" OMBREL
    tool "$home" Ombrel -qz missing.qm out.zc
    shows "Error: Input file does not exist"
    tool "$home" Saprel
    shows "Shrink a list:    dunrik Saprel -s <nodelist> <zone>[:<region>]" "EXIT=1"
    hides "${german[@]}"
    tool "$home" Saprel -s nodelist.001 2
    shows "nodelist.001 does not exist." "Mail and news point program" "Nodelist Processor" "Compiled at"
    # -? asks every tool for its switches.
    tool "$home" Rendax -?
    shows "Convert the private mails of a buffer:  dunrik Rendax <buffer> [user name]" "EXIT=1"
    hides "Buffer does not exist!"
    tool "$home" Client -?
    shows "Call: dunrik Client <server file>" "EXIT=2"
    hides "No server file"
    tool "$home" Saprel -?
    shows "Shrink a list:    dunrik Saprel -s <nodelist> <zone>[:<region>]" "EXIT=1"
    tool "$home" Torvik -?
    shows "dunrik Torvik -zu [switches] <source file> <spool dir>"
    tool "$home" Kelm -?
    shows "Syntax:    dunrik Kelm [switches] <source file> [destination file]"
    tool "$home" Tulvo -?
    shows "dunrik Tulvo -fz -hBoardLevel"
    tool "$home" Ombrel -?
    shows "QuickMail:  dunrik Ombrel [-qz|zq] [-g] <input> <output>"
  else
    tool "$home" Kelm
    shows "Syntax:    dunrik Kelm [Schalter] <Quelldatei> [Zieldatei]" "-r   Puffer reparieren" "EXIT=2"
    tool "$home" Kelm -r Fehlt.zer
    shows 'Fehler: Datei "Fehlt.zer" nicht vorhanden oder nicht lesbar.'
    tool "$home" Torvik
    shows "Konverter ZConnect <-> RFC/UUCP/SMTP mit MIME" "dunrik Torvik -zu [Schalter] <Quelldatei> <Spoolverz.>"
    tool "$home" Rendax
    shows "PMs in Pufferdatei konvertieren:  dunrik Rendax <Puffer> [Username]"
    hides "Anhang C"
    tool "$home" Tulvo -zf
    shows "dunrik Tulvo -zf -hBrettebene" "leere Nachrichten löschen"
    tool "$home" Ombrel
    shows "MausTausch: dunrik Ombrel [-sz|zs]" "Infofiles bestellen"
    tool "$home" Saprel
    shows "Nodeliste kürzen: dunrik Saprel -s <Nodeliste>" "Mail- und News-Pointprogramm" "Nodelisten-Bearbeitung" \
      "Übersetzt um"
    hides "Mail and news point program" "Nodelist Processor" "no warranty" "Compiled at"
    tool "$home" Rendax -?
    shows "PMs in Pufferdatei konvertieren:  dunrik Rendax <Puffer> [Username]"
    tool "$home" Client -?
    shows "Aufruf: dunrik Client <Serverdatei>"
  fi
done
echo OK

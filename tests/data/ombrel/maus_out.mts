#CMD
:ON
:PN
:OE
:PSN
#a1
GTEST
E200312241830
WBoard
DM
:Zeile 1
:Zeile 2 
:Tab	here
#b1
E200312241830
WRe: Frage
-r1@OTHER
:Antwort
#c1
Aotto @ OTHER
E200312241830
WRe: Frage
Rr2@X
:Kommentar zu r2@X in der Gruppe GRUPPE
:Antwort
#CMD
:LIST
:HELP
DIRECT1
#f1
Aotto @ OTHER
E200312241830
WDatei
:Content-Type: UU1
:File-Date: 20031224183005
:
:Diese Nachricht beinhaltet eine uu-codierte Bin„rdatei. Verwenden Sie
:das Programm uudecode zum Decodieren.
:
:This message contains an uu-encoded binary file. Use uudecode to obtain
:the original file.
:
:table
:`!"#$%&'()*+,-./0123456789:;<=>?
:@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_
:begin 644 t.bin
:$86)C"@``
:`
:end
:size 4
#g1
Aotto @ OTHER
E200312241830
WZip
M1.0; Content-Type: multipart/mixed; boundary="-"
:-
:---
:Content-Type: text/plain
:
:Diese Nachricht enthaelt eine MIME-codierte Binaerdatei. Falls Ihr
:Mailer die Datei nicht decodieren kann, verwenden Sie dafuer bitte
:ein Tool wie 'munpack' oder 'udec'.
:
:This message contains a MIME encoded binary file. If your mailer
:cannot decode the file, please use a decoding tool like 'munpack'.
:
:---
:Content-Type: application/octet-stream; name="a.zip";
: x-date="24 Dec 2003 18:30:05 +0000"
:Content-Transfer-Encoding: base64
:
:eHl6
:---
#i1
Aanna @ BOX2
E200312241830
Wleer
:
#

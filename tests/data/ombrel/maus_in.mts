Lines before the first record carry no meaning.
#123@MAUSBOX
Vmeier @ MAUSBOX
Nmaier Hans
E200312241830
WTest
AOtto @ OTHER
AZweiter @ X
-99@OTHER
QUnbekannte Art
:Hallo
:
:Ende
#124@MAUSBOX
GTEST
AOtto @ OTHER
Vanna
E200401020304
WAntwort
DM
OMeine Firma
YGateway X
:Kommentar zu 42@MAUSBOX in der Gruppe TEST
:Followup-To: ANDERS
:Reply-To: anna@mausbox
:Text
#125@MAUSBOX
AOtto @ OTHER
Vmeier @ MAUSBOX
E200312241830
WUmlaute
M1.0; Content-Type: text/plain; charset=ISO-8859-1
:Content-Transfer-Encoding: 8bit
:-
:Grüße
#126@MAUSBOX
Bgelesen
#127@MAUSBOX
AOtto @ OTHER
Vmeier @ MAUSBOX
E200312241830
WStatus und Betreff
Bangekommen
:x
#NEWS
E200312241830
:Neuigkeiten
#IIE
E200312241830
:Willkommen
#HEAD
:Kopf
#128@MAUSBOX
AOtto @ OTHER
Vmeier @ MAUSBOX
E200312241830
WDatei
:Content-Type: UU1
:File-Date: 20031224183005
:
:table
:`!"#$%&'()*+,-./0123456789:;<=>?
:@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_
:begin 644 test.bin
:$86)C"@``
:`
:end
:size 4
#log
:Log-Zeile 1
:Log-Zeile 2
#

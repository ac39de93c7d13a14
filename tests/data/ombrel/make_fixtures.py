#!/usr/bin/env python3
"""Writes the hand-made Ombrel fixtures of this directory.

Every input and every expected output is spelled out here line by line, as
the formats lay them out; the comments say which line of the format each
line shows. Run it from anywhere; it rewrites the files beside it.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CRLF = b"\r\n"


def lines(*ls):
    return b"".join((l.encode("latin-1") if isinstance(l, str) else l) + CRLF for l in ls)


def put(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- board lists

# MagicNET board list: name in columns 1-40, code in 41-44; a blank in
# column 41 moves the code to columns 41-46; "#" lines and empty lines are
# skipped.
put("magicnet.bretter", lines(
    "# Hand-made MagicNET board list",
    "",
    "Rechner Allgemein".ljust(40) + "0123",     # name with a blank -> /Rechner_Allgemein
    "/SOZIALES/TREFF".ljust(40) + "ABCD",       # name with its own "/"
    "Kurzer Name".ljust(40) + " XY9",           # column 41 blank: code from 41-46
))

# ProNET board list: code in columns 1-4, name from column 32; ";", "-" and
# "CODE" lines are the list's comments and heading.
put("pronet.bretter", lines(
    "; Hand-made ProNET board list",
    "CODE".ljust(31) + "NAME",
    "----".ljust(31) + "----",
    "A123  Testbrett".ljust(31) + "/PRO/TEST",
    "B7    Plaudern".ljust(31) + "/PRO/PLAUDERN",
    "R001  Rechner".ljust(31) + "/RECHNER_ALLGEMEIN",
))

# ------------------------------------------------------------ MagicNET file

body1 = lines("Hallo Leute,", "bis Freitag.")
put("magicnet.msg",
    lines("Hand-made MagicNET message file: text before the first 01h line is skipped.")
    # message 1: a board message with every kind of "$" line
    + lines(
        "\x01",                                  # start of a message
        "0123Alle",                              # address: board code 0123, addressee Alle
        "MAGICBOX",                              # sender's box
        "HANS".ljust(15) + "Hans Mueller",       # user name (15 columns) + real name
        "Treffen am Freitag",                    # subject
        "\x02",                                  # end of the fixed lines
        "$ MagicNET: MAGICBOX [Dunrik 1.0]",     # net line: program name from the brackets
        "$ Route   : MAGICBOX HUB ZENTRALE",     # path, blanks become "!"
        "$ Origin  : 24-12-1996 18:30",          # date dd-mm-yyyy hh:nn from column 13
        "$ Realname: Hans M. Mueller",           # real name, replaces the user line's
        "$ Msg-ID  : <abc123@magicbox>",         # message id without < >
        "$ Reply-ID: <xyz@zentrale>",            # reference
        "$ Flags   : s",                         # receipt requested
        "$ X-INFO  : nur ein Test",              # unknown line: kept as Ombrel-X-INFO
        "$ X-A: b",                              # unknown line without key padding: dropped
        "",                                      # closes the header lines
    ) + body1 + lines("\x18")                    # body, then the end of the message
    # message 2: a private message without body
    + lines(
        "\x01",
        "-MAUSBOX:Hans Mueller",                 # private: -box:user
        "HOME",
        "PETER@HOME".ljust(15),                  # "@" in the user name becomes "#"
        "Privat",
        "\x02",
        "$ ORIGIN  : 01-02-2003 04:05",
        "",
        "\x18",                                  # empty body
    )
    + lines("Text after the last message is skipped too."))

# -mz: the ZConnect buffer
put("magicnet.zc", lines(
    "ABS: HANS@MAGICBOX (Hans M. Mueller)",
    "EMP: /Rechner_Allgemein",
    "BET: Treffen am Freitag",
    "ROT: ZENTRALE!HUB!MAGICBOX",
    "MID: abc123@magicbox",
    "BEZ: xyz@zentrale",
    "EDA: 19961224183000W+0",
    "LEN: 28",
    "MAILER: Dunrik 1.0",
    "EB:",
    "Ombrel-X-INFO: nur ein Test",
    "X-DW-NTP: 3",
    "F-TO: Alle",
    "",
) + body1 + lines(
    "ABS: PETER#HOME@HOME",
    "EMP: Hans Mueller@MAUSBOX",
    "BET: Privat",
    "ROT: ",
    "MID: ",
    "EDA: 20030201040500W+0",
    "LEN: 0",
    "X-DW-NTP: 3",
    "",
))

# -mn: the eight-line form
put("magicnet.mn", lines(
    "/Rechner_Allgemein",       # recipient
    "Treffen am Freitag",       # subject
    "HANS@MAGICBOX",            # sender
    "9612241830",               # date yymmddhhnn
    "MAGICBOX!HUB!ZENTRALE",    # path as read
    "!!",
    "T",
    "28",                       # body size
) + body1 + lines(
    "Hans Mueller@MAUSBOX",
    "Privat",
    "PETER#HOME@HOME",
    "0302010405",
    "",
    "!!",
    "T",
    "0",
))

# -------------------------------------------------------------- ProNET file

put("pronet.msg", lines(
    # message 1: a user name that fills all 15 columns, ending in "42"
    "\x01",
    "A123An alle",                               # board code A123, addressee "An alle"
    "PROBOX",
    "VERYLONGUSERNAM42",                         # 15 columns + "42": the name goes on
    "Frage",
    "\x02",
    "$ ProNET  : PROBOX [ProMail 2.1]",          # net line
    "$ Route   : PROBOX NODE",
    "$ Origin  : 05-06-2001 07:08:09",           # ProNET writes seconds; they are not read
    "$ MsgID   : <p1@probox>",
    "$ X-Ref   : <r1@a>",                        # two references: both kept,
    "$ X-Ref   : <r2@b>",                        # only the first written as BEZ
    "$ Betreff : Eine laengere Frage",           # subject replaces the fixed line's
    "",
    "Text",
    "\x18",
    # message 2: an ordinary real name of ten characters
    "\x01",
    "B7  All",                                   # code "B7" padded to four columns
    "PROBOX",
    "KARL".ljust(15) + "Karl Heinz",
    "Hallo",
    "\x02",
    "$ Origin  : 31-12-1999 23:59:59",
    "",
    "Zeile 1",
    "Zeile 2",
    "\x18",
))

put("pronet.zc", lines(
    "ABS: VERYLONGUSERNAM42@PROBOX",
    "EMP: /PRO/TEST",
    "BET: Eine laengere Frage",
    "ROT: NODE!PROBOX",
    "MID: p1@probox",
    "BEZ: r1@a",
    "EDA: 20010605070800W+0",
    "LEN: 6",
    "MAILER: ProMail 2.1",
    "X-DW-NTP: 4",
    "F-TO: An alle",
    "",
    "Text",
    "ABS: KARL@PROBOX (Karl Heinz)",
    "EMP: /PRO/PLAUDERN",
    "BET: Hallo",
    "ROT: ",
    "MID: ",
    "EDA: 19991231235900W+0",
    "LEN: 18",
    "X-DW-NTP: 4",
    "F-TO: All",
    "",
    "Zeile 1",
    "Zeile 2",
))

# ------------------------------------------------- outgoing ZConnect buffer

SUBJECT30 = "Dreissig Zeichen im Betreff!!!"
assert len(SUBJECT30) == 30
outgoing_a_body = lines("Hallo Hans")
outgoing_b_body = b"abc\r\nd\x1a"
outgoing_d_body = lines("FILE1")
put("outgoing.zc",
    # A: private mail of a point, receipt requested, a reference
    lines(
        "EMP: hans#meier@mausbox.domain.de",
        "ABS: point@mybox.zer (Peter Punkt)",
        "BET: " + SUBJECT30,
        "EDA: 19961224183005W+0",
        "MID: m1@mybox.zer",
        "BEZ: r0@elsewhere",
        "ROT: mybox",
        "MAILER: Dunrik 1.0 [Linux]",
        "X-DW-BOX: MYBOX",
        "X-DW-PNT: POINT",
        "EB: ",
        "LEN: %d" % len(outgoing_a_body),
        "",
    ) + outgoing_a_body
    # B: board message; its body ends in 1Ah and without line end
    + lines(
        "EMP: /RECHNER_ALLGEMEIN",
        "ABS: hans@magicbox (Hans Mueller)",
        "BET: Kurz",
        "EDA: 20030201040500W+0",
        "MID: b1@magicbox",
        "ROT: magicbox",
        "F-TO: Alle",
        "LEN: %d" % len(outgoing_b_body),
        "",
    ) + outgoing_b_body
    # D: a request to the server: collected in MYBOX.REQ
    + lines(
        "EMP: SYSTEM@MYBOX",
        "ABS: point@mybox.zer",
        "BET: REQUEST",
        "EDA: 20030201040500W+0",
        "MID: d1@mybox.zer",
        "X-DW-BOX: MYBOX",
        "LEN: %d" % len(outgoing_d_body),
        "",
    ) + outgoing_d_body)

# -zm -nMagicNET
put("outgoing.magicnet", lines(
    "\x01",
    "-MAUSBOX:HANS@MEIER".ljust(9 + 15),        # "#" becomes "@", user padded to 15
    "POINT",                                     # the point name stands for the box
    "POINT".ljust(15) + "Peter Punkt",
    SUBJECT30[:24] + ">",                        # MagicNET cuts long subjects
    "\x02",
    "$ MagicNET: POINT [Dunrik 1.0]",
    "$ Route   : mybox",
    "$ Origin  : 24-12-1996 18:30",
    "$ Realname: Peter Punkt",
    "$ Reply-ID: <r0@elsewhere>",
    "$ Betreff : " + SUBJECT30,                  # ... and give them whole here
    "$ Flags   : s",
    "",
) + outgoing_a_body + lines("\x18") + lines(
    "\x01",
    "0123Alle",                                  # board code + F-TO
    "MAGICBOX",
    "HANS".ljust(15) + "Hans Mueller",
    "Kurz",
    "\x02",
    "$ MagicNET:  []",                           # no box of its own and no point name
    "$ Route   : magicbox",
    "$ Origin  : 01-02-2003 04:05",
    "$ Realname: Hans Mueller",
    "",
    "abc",
    "d",                                         # 1Ah cut, line end added
    "\x18",
))

# -zp -nProNET
put("outgoing.pronet", lines(
    "\x01",
    "-MAUSBOX:HANS@MEIER".ljust(9 + 15),
    "POINT",
    "POINT".ljust(15) + "Peter Punkt",
    SUBJECT30,                                   # ProNET keeps the subject whole
    "\x02",
    "$ ProNET  : POINT [Dunrik 1.0]",
    "$ Route   : mybox",
    "$ Origin  : 24-12-1996 18:30:05",           # with seconds
    "$ MsgID   : m1@mybox.zer",
    "$ Reply-ID: r0@elsewhere",
    "",
) + outgoing_a_body + lines("\x18") + lines(
    "\x01",
    "R001Alle",
    "MAGICBOX",
    "HANS".ljust(15) + "Hans Mueller",
    "Kurz",
    "\x02",
    "$ ProNET  : MAGICBOX []",
    "$ Route   : magicbox",
    "$ Origin  : 01-02-2003 04:05:00",
    "$ MsgID   : b1@magicbox",
    "",
    "abc",
    "d",
    "\x18",
))

# -zq: QuickMail's eight lines per message
put("outgoing.quickmail", lines(
    "hans#meier@mausbox",                        # recipient cut at the domain
    SUBJECT30,
    "point@mybox.zer",
    "9612241830",
    "mybox ",                                    # path with a blank behind
    "m1@mybox.zer",
    "T",
    "%d" % len(outgoing_a_body),
) + outgoing_a_body + lines(
    "RECHNER_ALLGEMEIN",                         # board without "/"
    "Kurz",
    "hans@magicbox",
    "0302010405",
    "magicbox ",
    "b1@magicbox",
    "T",
    "%d" % len(outgoing_b_body),
) + outgoing_b_body + lines(
    "SYSTEM@MYBOX",
    "REQUEST",
    "point@mybox.zer",
    "0302010405",
    "",
    "d1@mybox.zer",
    "T",
    "%d" % len(outgoing_d_body),
) + outgoing_d_body)

# ----------------------------------------------------------- QuickMail file

qm_body1 = lines("Hallo Welt")
qm_body2 = b"\x00\x01\x02\x03"
put("quickmail.msg", lines(
    "RECHNER\\PC",          # recipient: a board with "\" separators
    "Neue Grafikkarte",     # subject
    "hans@quickbox",        # sender
    "9612241830",           # date yymmddhhnn
    "C  B A",               # path, elements separated by blanks
    "q1@quickbox",          # message id
    "T",                    # type
    "%d" % len(qm_body1),   # body size
) + qm_body1 + lines(
    "otto@box",             # a private recipient
    "Datei",
    "anna@quickbox",
    "0302010405",
    "",                     # empty path
    "b1@quickbox",
    "B",                    # binary
    "%d" % len(qm_body2),
) + qm_body2)

put("quickmail.zc", lines(
    "EMP: /RECHNER/PC",
    "ABS: hans@quickbox",
    "BET: Neue Grafikkarte",
    "ROT: A!B!C",
    "MID: q1@quickbox",
    "EDA: 19961224183000W+0",
    "LEN: %d" % len(qm_body1),
    "X_C:",
    "X-DW-NTP: 10",
    "",
) + qm_body1 + lines(
    "EMP: otto@box",
    "ABS: anna@quickbox",
    "BET: Datei",
    "ROT: ",
    "MID: b1@quickbox",
    "EDA: 20030201040500W+0",
    "BIN:",
    "LEN: %d" % len(qm_body2),
    "X_C:",
    "X-DW-NTP: 10",
    "",
) + qm_body2)

# --------------------------------------------------------- MausTausch files
# Server MAUSBOX, board hierarchy /MAUS/ ("-sz -h/maus/ -bmausbox").
import base64
import binascii

ALPHA = "`" + "".join(chr(c) for c in range(0x21, 0x60))
uu_abc = binascii.b2a_uu(b"abc\n", backtick=True).decode().rstrip("\n")

put("maus_in.mts", lines(
    "Lines before the first record carry no meaning.",
    # a private message with a reference
    "#123@MAUSBOX",                    # record: the message's id
    "Vmeier @ MAUSBOX",                # sender "user @ box"
    "Nmaier Hans",                     # full name
    "E200312241830",                   # date yyyymmddhhmm
    "WTest",                           # subject
    "AOtto @ OTHER",                   # recipient of a private message
    "AZweiter @ X",                    # a second "A" line does not count
    "-99@OTHER",                       # the id answered
    "QUnbekannte Art",                 # a line of an unknown kind: ignored
    ":Hallo",                          # text lines
    ":",
    ":Ende",
    # a public message with the first-text-line conventions
    "#124@MAUSBOX",
    "GTEST",                           # group, without the hierarchy
    "AOtto @ OTHER",                   # "A" after "G" changes nothing
    "Vanna",                           # sender without box
    "E200401020304",
    "WAntwort",
    "DM",                              # distribution MausNet
    "OMeine Firma",                    # organisation
    "YGateway X",                      # gateway
    ":Kommentar zu 42@MAUSBOX in der Gruppe TEST",
    ":Followup-To: ANDERS",
    ":Reply-To: anna@mausbox",
    ":Text",
    # a MIME message: ISO-8859-1 text
    "#125@MAUSBOX",
    "AOtto @ OTHER",
    "Vmeier @ MAUSBOX",
    "E200312241830",
    "WUmlaute",
    "M1.0; Content-Type: text/plain; charset=ISO-8859-1",
    ":Content-Transfer-Encoding: 8bit",  # a further MIME header line
    ":-",                                # ends the MIME header lines
    b":Gr\xfc\xdfe",
    # a status report: "B" without "W"
    "#126@MAUSBOX",
    "Bgelesen",
    # a private message with status and subject: MAUSPM.LOG and a message
    "#127@MAUSBOX",
    "AOtto @ OTHER",
    "Vmeier @ MAUSBOX",
    "E200312241830",
    "WStatus und Betreff",
    "Bangekommen",
    ":x",
    # info files: one not in the info list, one in it, the banner "HEAD"
    "#NEWS",
    "E200312241830",
    ":Neuigkeiten",
    "#IIE",
    "E200312241830",
    ":Willkommen",
    "#HEAD",
    ":Kopf",
    # a uuencoded file
    "#128@MAUSBOX",
    "AOtto @ OTHER",
    "Vmeier @ MAUSBOX",
    "E200312241830",
    "WDatei",
    ":Content-Type: UU1",
    ":File-Date: 20031224183005",
    ":",
    ":table",
    ":" + ALPHA[:32],
    ":" + ALPHA[32:],
    ":begin 644 test.bin",
    ":" + uu_abc,
    ":`",
    ":end",
    ":size 4",
    # the server's log, in lower case
    "#log",
    ":Log-Zeile 1",
    ":Log-Zeile 2",
    # the end line: the file's last line opens no record
    "#",
))

k42 = "Kommentar zu 42@MAUSBOX in der Gruppe TEST"
put("maus_in.zc", lines(
    "EMP: Otto@OTHER",
    "ABS: meier@MAUSBOX (maier Hans)",
    "BET: Test",
    "EDA: 20031224183000W+0",
    "ROT: MAUSBOX",
    "MID: 123@MAUSBOX",
    "BEZ: 99@OTHER",
    "X_C:",
    "X-DW-NTP: 20",
    "LEN: %d" % (7 + 2 + 6),
    "",
    "Hallo", "", "Ende",
    "EMP: /MAUS/TEST",
    "ABS: anna@MAUSBOX",
    "BET: Antwort",
    "EDA: 20040102030400W+0",
    "ROT: MAUSBOX",
    "MID: 124@MAUSBOX",
    "ORG: Meine Firma",
    "BEZ: 42@MAUSBOX",                 # the id alone is the last reference
    "ANTWORT-AN: anna@mausbox",
    "DISKUSSION-IN: /MAUS/ANDERS",
    "Gate: Gateway X",
    "U-Distribution: MausNet",
    "X_C:",
    "X-DW-NTP: 20",
    "LEN: %d" % sum(len(s) + 2 for s in (k42, "Followup-To: ANDERS", "Reply-To: anna@mausbox", "Text")),
    "",
    k42, "Followup-To: ANDERS", "Reply-To: anna@mausbox", "Text",
    "EMP: Otto@OTHER",
    "ABS: meier@MAUSBOX",
    "BET: Umlaute",
    "EDA: 20031224183000W+0",
    "ROT: MAUSBOX",
    "MID: 125@MAUSBOX",
    "U-MIME-Version: 1.0",
    "U-Content-Type: text/plain; charset=ISO-8859-1",
    "U-Content-Transfer-Encoding: 8bit",
    "X_C:",
    "X-DW-NTP: 20",
    "LEN: 7",
    "",
    b"Gr\x81\xe1e",                    # code page 437
    "EMP: Otto@OTHER",
    "ABS: meier@MAUSBOX",
    "BET: Status und Betreff",
    "EDA: 20031224183000W+0",
    "ROT: MAUSBOX",
    "MID: 127@MAUSBOX",
    "X_C:",
    "X-DW-NTP: 20",
    "X-DW-BST: angekommen",
    "LEN: 3",
    "",
    "x",
    b"EMP: /\xafMausinfo",
    "ABS: MausInfo@MAUSBOX",
    "BET: Info-File: NEWS",
    "EDA: 20031224183000W+0",
    "ROT: MAUSBOX",
    "MID: ",
    "X_C:",
    "X-DW-NTP: 20",
    "LEN: 13",
    "",
    "Neuigkeiten",
    b"EMP: /\xafMausinfo",
    "ABS: MausInfo@MAUSBOX",
    b"BET: Einf\x81hrung in die MAUS",
    "EDA: 20031224183000W+0",
    "ROT: MAUSBOX",
    "MID: ",
    "X_C:",
    "X-DW-NTP: 20",
    "LEN: 12",
    "",
    "Willkommen",
    "EMP: Otto@OTHER",
    "ABS: meier@MAUSBOX",
    "BET: Datei",
    "EDA: 20031224183000W+0",
    "ROT: MAUSBOX",
    "MID: 128@MAUSBOX",
    "X_C:",
    "X-DW-NTP: 20",
    "TYP: BIN",
    "FILE: test.bin",
    "DDA: 20031224183005W+0",
    "LEN: 4",
    "",
) + b"abc\n")

# The outgoing buffer ("-zs -h/maus/ -bmausbox").
def zc(head, body):
    return lines(*(head + ["LEN: %d" % len(body), ""])) + body

put("maus_out.zc",
    # A: public message to the group TEST, distribution MausNet
    zc(["EMP: /MAUS/TEST", "ABS: point@MAUSBOX", "BET: Board", "EDA: 20031224183005W+0",
        "MID: a1@mausbox.de", "U-Distribution: MausNet"],
       b"Zeile 1\r\nZeile 2   \r\nTab\there\x07\r\n")
    # B: reply to a mail of the same box
    + zc(["EMP: otto@OTHER", "ABS: point@MAUSBOX", "BET: Re: Frage", "EDA: 20031224183005W+0",
          "MID: b1@mausbox.de", "BEZ: r1@OTHER", "X-DW-MRP: MAUSBOX"], b"Antwort\r\n")
    # C: reply to a mail of another box, the original in group GRUPPE
    + zc(["EMP: otto@OTHER", "ABS: point@MAUSBOX", "BET: Re: Frage", "EDA: 20031224183005W+0",
          "MID: c1@mausbox.de", "BEZ: r2@X", "X-DW-MRP: OTHERBOX", "X-DW-RGR: /maus/gruppe"],
         b"Antwort\r\n")
    # D: a command message to the server
    + zc(["EMP: MAUS@MAUSBOX", "ABS: point@MAUSBOX", "BET: <Maus-Command>", "EDA: 20031224183005W+0"],
         b"LIST\r\nHELP\r\n")
    # E: a direct command
    + zc(["EMP: maus@mausbox", "ABS: point@MAUSBOX", "BET: <Maus-Direct-Command>",
          "EDA: 20031224183005W+0"], b"DIRECT1\r\n")
    # F: a binary file, uuencoded
    + zc(["EMP: otto@OTHER", "ABS: point@MAUSBOX", "BET: Datei", "EDA: 20031224183005W+0",
          "MID: f1@mausbox.de", "TYP: BIN", "FILE: t.bin", "DDA: 20031224183005W+0"], b"abc\n")
    # G: a binary file sent as multipart (attribute 0040h)
    + zc(["EMP: otto@OTHER", "ABS: point@MAUSBOX", "BET: Zip", "EDA: 20031224183005W+0",
          "MID: g1@mausbox.de", "TYP: BIN", "FILE: a.zip", "DDA: 20031224183005W+0", "X-DW-ATT: 0040"],
         b"xyz")
    # H: a group outside the hierarchy: left out
    + zc(["EMP: /ANDERS/X", "ABS: point@MAUSBOX", "BET: weg", "EDA: 20031224183005W+0"], b"weg\r\n")
    # I: an empty mail
    + zc(["EMP: anna@BOX2", "ABS: point@MAUSBOX", "BET: leer", "EDA: 20031224183005W+0",
          "MID: i1@mausbox.de"], b""))

put("maus_out.mts", lines(
    "#CMD",                            # command block
    ":ON", ":PN", ":OE", ":PSN",
    # A
    "#a1",                             # id before "@", at most 10 characters
    "GTEST",
    "E200312241830",                   # century + the sender's local date
    "WBoard",
    "DM",
    ":Zeile 1",
    ":Zeile 2 ",                       # of three trailing blanks one stays
    ":Tab\there",                      # control characters but TAB dropped
    # B: no "A" line, the reference as "-"
    "#b1",
    "E200312241830",
    "WRe: Frage",
    "-r1@OTHER",
    ":Antwort",
    # C: "A" line, "R" and the comment line
    "#c1",
    "Aotto @ OTHER",
    "E200312241830",
    "WRe: Frage",
    "Rr2@X",
    ":Kommentar zu r2@X in der Gruppe GRUPPE",
    ":Antwort",
    # D
    "#CMD",
    ":LIST",
    ":HELP",
    # E
    "DIRECT1",
    # F
    "#f1",
    "Aotto @ OTHER",
    "E200312241830",
    "WDatei",
    ":Content-Type: UU1",
    ":File-Date: 20031224183005",
    ":",
    b":Diese Nachricht beinhaltet eine uu-codierte Bin\x84rdatei. Verwenden Sie",
    ":das Programm uudecode zum Decodieren.",
    ":",
    ":This message contains an uu-encoded binary file. Use uudecode to obtain",
    ":the original file.",
    ":",
    ":table",
    ":" + ALPHA[:32],
    ":" + ALPHA[32:],
    ":begin 644 t.bin",
    ":" + uu_abc,
    ":`",
    ":end",
    ":size 4",
    # G
    "#g1",
    "Aotto @ OTHER",
    "E200312241830",
    "WZip",
    'M1.0; Content-Type: multipart/mixed; boundary="-"',
    ":-", ":---", ":Content-Type: text/plain", ":",
    ":Diese Nachricht enthaelt eine MIME-codierte Binaerdatei. Falls Ihr",
    ":Mailer die Datei nicht decodieren kann, verwenden Sie dafuer bitte",
    ":ein Tool wie 'munpack' oder 'udec'.",
    ":",
    ":This message contains a MIME encoded binary file. If your mailer",
    ":cannot decode the file, please use a decoding tool like 'munpack'.",
    ":",
    ":---",
    ':Content-Type: application/octet-stream; name="a.zip";',
    ': x-date="24 Dec 2003 18:30:05 +0000"',
    ":Content-Transfer-Encoding: base64",
    ":",
    ":" + base64.b64encode(b"xyz").decode(),
    ":---",
    # I: the empty text is one ":" line
    "#i1",
    "Aanna @ BOX2",
    "E200312241830",
    "Wleer",
    ":",
    # end line
    "#",
))

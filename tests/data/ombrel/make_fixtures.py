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

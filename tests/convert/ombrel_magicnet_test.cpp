// MagicNET and ProNET files to and from ZConnect: the hand-made golden
// fixtures of tests/data/ombrel (make_fixtures.py spells them out line by
// line), tables of the readers' and writers' cases, errors and round trips.
#include "base/strings.h"
#include "ombrel_test.h"

namespace dunrik::test {
namespace {

using OmbrelMagic = OmbrelTest;

// One message of a MagicNET/ProNET file: the 01h line, the four fixed
// lines, 02h, the "$" lines, the closing empty line, the body and 18h.
std::string magicmsg(const std::string& address, const std::string& box, const std::string& user,
                     const std::string& subject, const std::vector<std::string>& dollar,
                     const std::string& body)
{
  // The order is fixed, since the reader knows address, box, user and subject only by their place
  // after the 01h line.
  std::vector<std::string> l{"\x01", address, box, user, subject, "\x02"};
  l.insert(l.end(), dollar.begin(), dollar.end());
  l.push_back("");
  // The body goes in as it is, without an added line end. A body that does not end its last line
  // would have the 18h stuck to its text.
  return crlf(l) + body + crlf({"\x18"});
}

void copyfixture(const std::string& name)
{
  // Overwriting lets a test fetch the same file twice without an exception.
  fs::copy_file(ombreldata(name), name, fs::copy_options::overwrite_existing);
}

TEST_F(OmbrelMagic, GoldenFiles)
{
  for (const char* f : {"magicnet.msg", "magicnet.bretter", "pronet.msg", "pronet.bretter", "outgoing.zc"})
    copyfixture(f);
  // All rows write to the same output name, so each comparison must come before the next run.
  struct Case {
    std::vector<std::string> args;
    std::string out, expected;
  } cases[] = {
      {{"-mz", "-nMagicNET", "magicnet.msg", "out", "magicnet.bretter"}, "out", "magicnet.zc"},
      {{"-mn", "-nMagicNET", "magicnet.msg", "out", "magicnet.bretter"}, "out", "magicnet.mn"},
      {{"-pz", "-nProNET", "pronet.msg", "out", "pronet.bretter"}, "out", "pronet.zc"},
      {{"-zm", "-nMagicNET", "outgoing.zc", "out", "magicnet.bretter"}, "out", "outgoing.magicnet"},
      {{"-zp", "-nProNET", "outgoing.zc", "out", "pronet.bretter"}, "out", "outgoing.pronet"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.code, 0) << c.expected << r.console;
    const std::string got = slurpfile(c.out);
    EXPECT_EQ(got, slurpfile(ombreldata(c.expected))) << c.expected;
    // Only the results in ZConnect form can be read back by readzbuffer; the other formats are
    // compared byte for byte and no more.
    if (c.expected.ends_with(".zc")) {
      const auto msgs = readzbuffer(got);
      EXPECT_EQ(msgs.size(), 2u);
    }
  }
  // The request message of outgoing.zc went into the box's request file.
  EXPECT_EQ(slurpfile("MYBOX.REQ"), "FILE1\r\n");
}

TEST_F(OmbrelMagic, GoldenValuesReadBack)
{
  copyfixture("magicnet.msg");
  copyfixture("magicnet.bretter");
  // An ASSERT, because without a good output the checks below would read messages that are not
  // there.
  ASSERT_EQ(run({"-mz", "-nMagicNET", "magicnet.msg", "out", "magicnet.bretter"}).code, 0);
  const auto msgs = readzbuffer(slurpfile("out"));
  ASSERT_EQ(msgs.size(), 2u);
  const THeader& a = msgs[0].hd;
  EXPECT_EQ(a.absender, "HANS@MAGICBOX");
  EXPECT_EQ(a.realname, "Hans M. Mueller");
  EXPECT_EQ(a.GetFirstEmpfaenger(), "/Rechner_Allgemein");
  EXPECT_EQ(a.betreff, "Treffen am Freitag");
  EXPECT_EQ(a.zdatum, "19961224183000W+0");
  EXPECT_EQ(a.msgid, "abc123@magicbox");
  EXPECT_EQ(a.references, (TStringList{"xyz@zentrale"}));
  EXPECT_EQ(a.programm, "Dunrik 1.0");
  EXPECT_EQ(a.fido_to, "Alle");
  EXPECT_EQ(a.netztyp, 3);
  EXPECT_TRUE(a.attrib & attrReqEB);
  EXPECT_EQ(msgs[0].body, "Hallo Leute,\r\nbis Freitag.\r\n");
  EXPECT_EQ(msgs[1].hd.GetFirstEmpfaenger(), "Hans Mueller@MAUSBOX");
  // The user name contains an "@" itself. It becomes "#", so that the only "@" left divides user
  // and box.
  EXPECT_EQ(msgs[1].hd.absender, "PETER#HOME@HOME");
  EXPECT_EQ(msgs[1].body, "");
}

// What one message of the reader gives, by header line.
struct ReadCase {
  std::string name;
  bool pronet;
  std::string msg;
  std::vector<std::string> lines;  // expected among the output's header lines
  // Beginnings of header lines that must not occur. Unlike the entries of lines they need not be
  // complete: "EB:" rules out the header whatever its value.
  std::vector<std::string> absent;
};

// Each row sends one message through a whole run and looks at the header written for it. Board
// list, name field, "$" lines and the limits of kept lines each have their rows, so a change in
// the reader should show up under the name of the case it touches.
TEST_F(OmbrelMagic, ReaderCases)
{
  // The lists must keep their columns: 12 letters and 28 blanks put the MagicNET code at offset
  // 40, 4 letters and 27 blanks put the ProNET name at offset 31.
  putfile("b.lst", crlf({std::string("Erstes Brett").append(28, ' ') + "ABCD"}));
  putfile("p.lst", crlf({std::string("ABCD").append(27, ' ') + "/PRO/ABCD"}));
  // The user name takes the first 15 places, here 4 letters and 11 blanks, and the real name
  // follows.
  const std::string user = "USER           Real Name";
  // For rows that are about "$" lines only. In the address "ABCDx" the first four characters are
  // the board code and the rest is the name of the addressee.
  auto dollars = [&](std::vector<std::string> d) { return magicmsg("ABCDx", "BOX", user, "S", d, ""); };
  std::vector<std::string> eleven;
  // The added blank keeps the colon at offset 10 for one and two digits: "$ " and a key filled up
  // to eight places. Without it X-K0 to X-K9 would have their colon too early and would be dropped
  // like the row "kept unpadded", and the limit of ten kept lines would not be reached.
  for (int i = 0; i < 11; ++i) eleven.push_back("$ X-K" + std::to_string(i) + (i < 10 ? " " : "") + "   : v");
  // In ProNET two characters behind a full user field of 15 belong to the user name, so
  // "ABCDEFGHIJKLMNO" and "12" become one name. A longer tail such as "Rudi Ratlos" is a real
  // name, and so is "X1" behind the short "ANNA". MagicNET takes the tail as a real name in either
  // case. The rows without a usable origin date expect one fixed time, so the clock must stand
  // still during the run.
  const ReadCase cases[] = {
      {"private", false, magicmsg("-MAUSBOX:Hans Mueller", "B", user, "S", {}, ""),
       {"EMP: Hans Mueller@MAUSBOX"}, {"F-TO:"}},
      {"private trimmed", false, magicmsg("- MAUSBOX : Hans ", "B", user, "S", {}, ""), {"EMP: Hans@MAUSBOX"}, {}},
      {"board known", false, magicmsg("abcdAlle", "B", user, "S", {}, ""),
       {"EMP: /Erstes_Brett", "F-TO: Alle"}, {}},
      {"board unknown", false, magicmsg("XY99Alle", "B", user, "S", {}, ""), {"EMP: /XY99"}, {}},
      {"board no code", false, magicmsg("    Alle", "B", user, "S", {}, ""), {"EMP: /UNZUSTELLBAR"}, {}},
      {"at in user", false, magicmsg("ABCD", "BOX", "PETER@HOME     ", "S", {}, ""),
       {"ABS: PETER#HOME@BOX"}, {"ABS: PETER#HOME@BOX ("}},
      {"origin", false, dollars({"$ ORIGIN  : 24-12-1996 18:30"}), {"EDA: 19961224183000W+0"}, {}},
      {"origin not digits", false, dollars({"$ ORIGIN  : xx-12-1996 18:30"}), {"EDA: 20020308091011W+0"}, {}},
      {"no origin", false, dollars({}), {"EDA: 20020308091011W+0"}, {}},
      {"route", false, dollars({"$ ROUTE   : A B C"}), {"ROT: C!B!A"}, {}},
      {"msgid", false, dollars({"$ MSGID   : <123@box>"}), {"MID: 123@box"}, {}},
      {"msg-id lower case key", false, dollars({"$ msg-id  :  <7@b> "}), {"MID: 7@b"}, {}},
      {"two x-ref", false, dollars({"$ X-REF   : <r1@a>", "$ X-REF   : <r2@a>"}), {"BEZ: r1@a"}, {"BEZ: r2@a"}},
      {"reply-id", false, dollars({"$ Reply-ID: q@b"}), {"BEZ: q@b"}, {}},
      {"realname", false, dollars({"$ REALNAME:  Anna  "}), {"ABS: USER@BOX (Anna)"}, {}},
      {"realname section sign", false, dollars({"$ REALNAME:  Paragraph \x15 "}), {"ABS: USER@BOX (Paragraph \x15)"},
       {}},
      {"pronet real name section sign", true, magicmsg("ABCD", "B", "ANNA           Anna \x15", "S", {}, ""),
       {"ABS: ANNA@B (Anna \x15)"}, {}},
      {"absender address", false, dollars({"$ ABSENDER: a.b@c.de"}), {"ABS: a.b@c.de (Real Name)"}, {}},
      {"absender box:user", false, dollars({"$ ABSENDER: ZBOX:otto"}), {"ABS: otto@ZBOX (Real Name)"}, {}},
      {"absender ignored", false, dollars({"$ ABSENDER: nothing"}), {"ABS: USER@BOX (Real Name)"}, {}},
      {"betreff", false, dollars({"$ BETREFF : Ganz langer Betreff "}), {"BET: Ganz langer Betreff"}, {}},
      {"flags l", false, dollars({"$ FLAGS   : l"}), {"EB:"}, {}},
      {"flags other", false, dollars({"$ FLAGS   : x"}), {}, {"EB:"}},
      {"net line", false, dollars({"$ Fidonet : B [Prog [Inner 2]]"}), {"MAILER: Inner 2"}, {}},
      {"net line plain", false, dollars({"$ MagicNET:  Mailer 3 "}), {"MAILER: Mailer 3"}, {}},
      {"kept line", false, dollars({"$ X-INFO  : wert"}), {"Ombrel-X-INFO: wert"}, {}},
      {"kept long key", false, dollars({"$ X-LONGKEY: wert"}), {"Ombrel-X-LONGKEY: wert"}, {}},
      {"kept unpadded", false, dollars({"$ X-A: b"}), {}, {"Ombrel-"}},
      {"kept without colon", false, dollars({"$ X-INFO    wert"}), {}, {"Ombrel-"}},
      {"eleventh kept line", false, dollars(eleven), {"Ombrel-X-K9: v"}, {"Ombrel-X-K10"}},
      {"empty body", false, magicmsg("ABCD", "B", user, "S", {}, ""), {"LEN: 0"}, {}},
      {"one line body", false, magicmsg("ABCD", "B", user, "S", {}, "abc\r\n"), {"LEN: 5"}, {}},
      {"pronet", true, magicmsg("ABCDx", "B", user, "S", {}, ""), {"X-DW-NTP: 4", "EMP: /PRO/ABCD"}, {}},
      {"pronet name tail", true, magicmsg("ABCD", "B", "ABCDEFGHIJKLMNO12", "S", {}, ""),
       {"ABS: ABCDEFGHIJKLMNO12@B"}, {"ABS: ABCDEFGHIJKLMNO12@B ("}},
      {"pronet short name tail", true, magicmsg("ABCD", "B", "ABCDEFGHIJKLMNOxy", "S", {}, ""),
       {"ABS: ABCDEFGHIJKLMNOxy@B"}, {}},
      {"pronet real name", true, magicmsg("ABCD", "B", "ABCDEFGHIJKLMNORudi Ratlos", "S", {}, ""),
       {"ABS: ABCDEFGHIJKLMNO@B (Rudi Ratlos)"}, {}},
      {"pronet short user keeps name", true, magicmsg("ABCD", "B", "ANNA           X1", "S", {}, ""),
       {"ABS: ANNA@B (X1)"}, {}},
      {"magicnet keeps tail as name", false, magicmsg("ABCD", "B", "ABCDEFGHIJKLMNO12", "S", {}, ""),
       {"ABS: ABCDEFGHIJKLMNO@B (12)"}, {}},
  };
  for (const ReadCase& c : cases) {
    // Text before the 01h line and behind the 18h line belongs to no message. It must neither
    // cause an error nor get into the output.
    putfile("in", "vorweg\r\n" + c.msg + "nachher\r\n");
    const Result r = c.pronet ? run({"-pz", "-nProNET", "in", "out", "p.lst"})
                              : run({"-mz", "-nMagicNET", "in", "out", "b.lst"});
    EXPECT_EQ(r.code, 0) << c.name << r.console;
    const std::string out = slurpfile("out");
    const auto msgs = readzbuffer(out);
    EXPECT_EQ(msgs.size(), 1u) << c.name;
    // Cuts off the body, so that its text cannot pass for a header line. The + 2 keeps the line
    // end of the last header line and the CR LF in front serves the first one, so every header
    // line stands between two line ends and one search fits all.
    const std::string head = "\r\n" + out.substr(0, out.find("\r\n\r\n") + 2);
    for (const std::string& l : c.lines)
      EXPECT_NE(head.find("\r\n" + l + "\r\n"), std::string::npos) << c.name << ": " << l << "\n" << head;
    for (const std::string& l : c.absent)
      EXPECT_EQ(head.find("\r\n" + l), std::string::npos) << c.name << ": " << l << "\n" << head;
  }
}

TEST_F(OmbrelMagic, LineEndsOfTheMessageFile)
{
  putfile("b.lst", "");
  // Lines end in CR alone; LF bytes inside lines are dropped, the body is
  // copied byte for byte.
  putfile("in", "\x01\rAB\nCDAlle\rBOX\rUSER\rSub\nject\r\x02\r$ ORIGIN  : 01-02-2003 04:05\r\rline\n1\rline 2\r\x18\r");
  ASSERT_EQ(run({"-mz", "-nNet", "in", "out", "b.lst"}).code, 0);
  const auto msgs = readzbuffer(slurpfile("out"));
  ASSERT_EQ(msgs.size(), 1u);
  // The LF inside the code is gone: "AB", LF, "CD" reads as ABCD. The list is empty, so the code
  // itself serves as the board name.
  EXPECT_EQ(msgs[0].hd.GetFirstEmpfaenger(), "/ABCD");
  EXPECT_EQ(msgs[0].hd.betreff, "Subject");
  // The body starts behind the second of the two CRs, the empty line, and runs up to the 18h. Here
  // LF and single CR stay as they are.
  EXPECT_EQ(msgs[0].body, "line\n1\rline 2\r");
}

TEST_F(OmbrelMagic, NoMessageGivesAnEmptyOutput)
{
  putfile("b.lst", "");
  // A file of no bytes and a file without any 01h line. Neither is an error: the exit code is 0.
  for (const std::string& in : {std::string(), std::string("nur Text\r\nohne Nachricht\r\n")}) {
    putfile("in", in);
    EXPECT_EQ(run({"-mz", "-nNet", "in", "out", "b.lst"}).code, 0);
    EXPECT_EQ(slurpfile("out"), "");
  }
}

TEST_F(OmbrelMagic, ReaderErrorsKeepTheMessagesBefore)
{
  putfile("b.lst", "");
  const std::string good = magicmsg("ABCD", "B", "U", "gut", {}, "text\r\n");
  // Each entry breaks off at another place: a text line where 02h belongs, a private address
  // without its colon, a body and a header that run into the end of the file.
  const std::pair<std::string, std::string> cases[] = {
      {"no 02h", crlf({"\x01", "ABCD", "B", "U", "S", "kein Ende", "", "\x18"})},
      {"private without colon", crlf({"\x01", "-BOX ohne", "B", "U", "S", "\x02", "", "\x18"})},
      {"body without end", crlf({"\x01", "ABCD", "B", "U", "S", "\x02", "", "text"})},
      {"file ends in fixed lines", crlf({"\x01", "ABCD", "B"})},
  };
  for (const auto& [name, bad] : cases) {
    // The good message stands first, so the error comes when something has already been converted.
    putfile("in", good + bad);
    const Result r = run({"-mz", "-nNet", "in", "out", "b.lst"});
    EXPECT_EQ(r.code, 2) << name;
    EXPECT_NE(r.console.find("\nFehler - Konvertierung abgebrochen\n"), std::string::npos) << name;
    const auto msgs = readzbuffer(slurpfile("out"));
    // Exactly one: the broken message must not leave a half-written entry behind the good one.
    ASSERT_EQ(msgs.size(), 1u) << name;
    EXPECT_EQ(msgs[0].body, "text\r\n");
  }
}

// An 18h line right behind the "$" lines ends a message without body; the
// next message stays a message of its own.
TEST_F(OmbrelMagic, EndLineInPlaceOfTheEmptyLine)
{
  putfile("b.lst", "");
  putfile("in", crlf({"\x01", "ABCD", "B", "U", "erste", "\x02", "$ ROUTE   : X", "\x18"}) +
                    magicmsg("ABCD", "B", "U", "zweite", {}, "zwei\r\n"));
  ASSERT_EQ(run({"-mz", "-nNet", "in", "out", "b.lst"}).code, 0);
  const auto msgs = readzbuffer(slurpfile("out"));
  // A reader that kept waiting for the empty line would run into the second message and lose it or
  // mix the two.
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].body, "");
  EXPECT_EQ(msgs[1].hd.betreff, "zweite");
  EXPECT_EQ(msgs[1].body, "zwei\r\n");
}

// ZConnect header lines of one message with its body.
std::string zmsg(std::vector<std::string> head, const std::string& body)
{
  // LEN counts the bytes of the body as given. It tells the reader where the body ends and the
  // next message starts, so head must not bring a LEN of its own.
  head.push_back("LEN: " + std::to_string(body.size()));
  head.push_back("");
  return crlf(head) + body;
}

struct WriteCase {
  std::string name;
  std::vector<std::string> args;  // mode and net switches
  std::string msg;
  std::vector<std::string> lines;  // expected lines of the output
  // Looked for anywhere in the output, also in the middle of a line, which is stricter than in
  // ReadCase.
  std::vector<std::string> absent;
};

TEST_F(OmbrelMagic, WriterCases)
{
  // 17 letters and 23 blanks bring the code to offset 40. The row "board" writes the name in small
  // letters, so the search in the list must not depend on case.
  putfile("b.lst", crlf({std::string("Rechner Allgemein").append(23, ' ') + "0123"}));
  // The 5 seconds are there to tell the two formats apart: MagicNET writes 18:30, ProNET 18:30:05.
  const std::vector<std::string> base{"ABS: hans@box.de (Hans)", "EDA: 19961224183005W+0", "BET: Kurz"};
  // Puts the extra lines behind the common ones. Rows that need another subject or date call zmsg
  // themselves, as a second BET or EDA would stand beside the first.
  auto with = [&](std::vector<std::string> more, const std::string& body = "x\r\n") {
    std::vector<std::string> h = base;
    h.insert(h.end(), more.begin(), more.end());
    return zmsg(h, body);
  };
  // Five characters more than the subject line of MagicNET holds. It is sent as the first 24 and a
  // ">", with the full text in a "$ Betreff" line; a subject of exactly 25 goes out unchanged.
  const std::string subj30 = "123456789012345678901234567890";
  // magic and other use the same mode and differ only in the net name. That alone decides whether
  // a long subject is cut, so the name given with -n is more than a label.
  const std::vector<std::string> magic{"-zm", "-nMagicNET"}, pro{"-zp", "-nProNET"}, other{"-zm", "-nAnderNet"};
  // The private row shows the way back of a user name: "#" becomes "@" again, the domain behind
  // the box is cut off, capitals are used, and HANS@MEIER is filled up with 5 blanks to 15 places.
  // The point name takes the place of the box, with X-DW-BOX and without it. Of the program name
  // the part in brackets is left out, as the line has brackets of its own.
  const WriteCase cases[] = {
      {"private", magic, with({"EMP: hans#meier@mausbox.domain.de"}), {"-MAUSBOX:HANS@MEIER     "}, {}},
      {"board", magic, with({"EMP: /rechner_allgemein", "F-TO: Alle"}), {"0123Alle"}, {}},
      {"sender", magic, with({"EMP: a@b"}), {"BOX", "HANS           Hans"}, {}},
      {"point", magic, with({"EMP: a@b", "X-DW-PNT: MEINPUNKT", "X-DW-BOX: BOX"}),
       {"MEINPUNKT", "$ MagicNET: MEINPUNKT []"}, {}},
      {"no own box", magic, with({"EMP: a@b", "X-DW-PNT: MEINPUNKT"}), {"$ MagicNET: MEINPUNKT []"}, {}},
      {"long subject magicnet", magic, zmsg({"EMP: a@b", "BET: " + subj30, "EDA: 19961224183005W+0"}, ""),
       {"123456789012345678901234>", "$ Betreff : " + subj30}, {"\r\n" + subj30 + "\r\n"}},
      {"long subject other net", other, zmsg({"EMP: a@b", "BET: " + subj30, "EDA: 19961224183005W+0"}, ""),
       {subj30}, {"$ Betreff"}},
      {"subject of 25", magic, zmsg({"EMP: a@b", "BET: " + subj30.substr(0, 25)}, ""), {subj30.substr(0, 25)},
       {"$ Betreff"}},
      {"dates magicnet", magic, with({"EMP: a@b"}), {"$ Origin  : 24-12-1996 18:30"}, {}},
      {"dates pronet", pro, with({"EMP: a@b"}), {"$ Origin  : 24-12-1996 18:30:05"}, {}},
      {"program", magic, with({"EMP: a@b", "MAILER: Prog 1.0 [Linux]", "X-DW-BOX: BOX"}), {"$ MagicNET: BOX [Prog 1.0]"}, {}},
      {"msg-id without -m", magic, with({"EMP: a@b", "MID: 1@b"}), {}, {"$ Msg-ID"}},
      {"pronet msgid", pro, with({"EMP: a@b", "MID: 1@b", "BEZ: 0@b"}),
       {"$ MsgID   : 1@b", "$ Reply-ID: 0@b", "$ ProNET  : BOX []"}, {"$ Realname"}},
      {"pronet empty msgid", pro, with({"EMP: a@b"}), {"$ MsgID   : "}, {}},
      {"receipt", magic, with({"EMP: a@b", "EB: "}), {"$ Flags   : s"}, {}},
      {"1Ah at the end", magic, with({"EMP: a@b"}, "abc\r\n\x1a"), {"abc", "\x18"}, {"\x1a"}},
      {"no line end", magic, with({"EMP: a@b"}, "abc"), {"abc", "\x18"}, {}},
      {"empty body", magic, with({"EMP: a@b"}, ""), {"", "\x18"}, {}},
  };
  for (const WriteCase& c : cases) {
    putfile("in", c.msg);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"in", "out", "b.lst"});
    const Result r = run(args);
    EXPECT_EQ(r.code, 0) << c.name << r.console;
    // The CR LF in front lets the very first line, too, be found as a whole line.
    const std::string out = "\r\n" + slurpfile("out");
    for (const std::string& l : c.lines)
      EXPECT_NE(out.find("\r\n" + l + "\r\n"), std::string::npos) << c.name << ": " << l << "\n" << out;
    // No line ends are added here. The row with the long subject brings its own, because the full
    // subject is allowed inside the "$ Betreff" line and forbidden only as a line by itself.
    for (const std::string& l : c.absent)
      EXPECT_EQ(out.find(l), std::string::npos) << c.name << ": " << l << "\n" << out;
  }
  // The message id switch.
  putfile("in", with({"EMP: a@b", "MID: 1@b"}));
  ASSERT_EQ(run({"-zm", "-m", "-nMagicNET", "in", "out", "b.lst"}).code, 0);
  // MagicNET writes the id only with -m and in angle brackets. ProNET writes its "$ MsgID" line
  // without the switch and without brackets, see the rows above.
  EXPECT_NE(slurpfile("out").find("\r\n$ Msg-ID  : <1@b>\r\n"), std::string::npos);
}

TEST_F(OmbrelMagic, WriterSkipsAndStops)
{
  putfile("b.lst", crlf({std::string("/BEKANNT").append(32, ' ') + "B001"}));
  const std::string ok1 = zmsg({"EMP: /BEKANNT", "ABS: a@b", "BET: eins"}, "1\r\n");
  const std::string unknown = zmsg({"EMP: /UNBEKANNT", "ABS: a@b", "BET: zwei"}, "2\r\n");
  const std::string ok3 = zmsg({"EMP: x@y", "ABS: a@b", "BET: drei"}, "3\r\n");

  // The message for the unknown board stands in the middle, so the run has to go on behind it.
  putfile("in", ok1 + unknown + ok3);
  Result r = run({"-zm", "-nMagicNET", "in", "out", "b.lst"});
  // The code reports the left out message, although the other two were written.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.console.find("unbekanntes Brett:  /UNBEKANNT\n"), std::string::npos);
  std::string out = slurpfile("out");
  EXPECT_NE(out.find("eins"), std::string::npos);
  EXPECT_EQ(out.find("zwei"), std::string::npos);
  EXPECT_NE(out.find("drei"), std::string::npos);

  // An unreadable header: what came before stays, exit code 2.
  putfile("in", ok1 + "kein Header\r\n\r\n" + ok3);
  r = run({"-zm", "-nMagicNET", "in", "out", "b.lst"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.console.find("Fehler - Konvertierung abgebrochen"), std::string::npos);
  out = slurpfile("out");
  EXPECT_NE(out.find("eins"), std::string::npos);
  // Unlike an unknown board, a header that cannot be read ends the run: without it the start of
  // the next message is not known, so "drei" is not reached.
  EXPECT_EQ(out.find("drei"), std::string::npos);

  // Fewer than 16 bytes: no message.
  putfile("in", "EMP: a@b\r\n\r\n");
  // The input has 12 bytes: 8 characters and two line ends. This counts as an empty file and not
  // as an error.
  EXPECT_EQ(run({"-zm", "-nMagicNET", "in", "out", "b.lst"}).code, 0);
  EXPECT_EQ(slurpfile("out"), "");
}

TEST_F(OmbrelMagic, RequestFiles)
{
  putfile("b.lst", "");
  // A request is a mail to the user system at the own box with the subject REQUEST, so box goes
  // into both the recipient and X-DW-BOX.
  const auto req = [](const std::string& box, const std::string& body) {
    return zmsg({"EMP: system@" + box, "ABS: a@b", "BET: REQUEST", "X-DW-BOX: " + box}, body);
  };
  putfile("in", req("MYBOX", "FILE1\r\n") + zmsg({"EMP: x@y", "ABS: a@b", "BET: normal"}, "") +
                    req("MYBOX", "FILE2\r\n"));
  ASSERT_EQ(run({"-zm", "-nMagicNET", "in", "out", "b.lst"}).code, 0);
  // Both bodies are in the file in their order, though an ordinary mail stood between them: within
  // one run requests are added at the end.
  EXPECT_EQ(slurpfile("MYBOX.REQ"), "FILE1\r\nFILE2\r\n");
  const std::string out = slurpfile("out");
  EXPECT_EQ(out.find("FILE"), std::string::npos);
  EXPECT_NE(out.find("normal"), std::string::npos);

  // A subject other than "REQUEST" is an ordinary mail.
  putfile("in", zmsg({"EMP: SYSTEM@MYBOX", "ABS: a@b", "BET: Request", "X-DW-BOX: MYBOX"}, "x\r\n"));
  ASSERT_EQ(run({"-zm", "-nMagicNET", "in", "out2", "b.lst"}).code, 0);
  EXPECT_NE(slurpfile("out2").find("-MYBOX:SYSTEM"), std::string::npos);

  // The box name comes from the message: the request file stays a plain
  // file in the current directory.
  fs::create_directory("sub");
  // The change holds for the whole process. From here on "in" and "out" are files in sub, and the
  // list is reached as ../b.lst.
  fs::current_path("sub");
  putfile("in", req("../../EVIL", "FILE3\r\n"));
  ASSERT_EQ(run({"-zm", "-nMagicNET", "in", "out", "../b.lst"}).code, 0);
  EXPECT_EQ(slurpfile("EVIL.REQ"), "FILE3\r\n");
  // Seen from sub, "../../EVIL" would lie in the directory above dir_, so this is the place where
  // a path taken literally would have left the file.
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "EVIL.REQ"));
  putfile("in", req("..", "FILE4\r\n"));
  ASSERT_EQ(run({"-zm", "-nMagicNET", "in", "out", "../b.lst"}).code, 0);
  // Nothing is left of ".." as a file name, so the fixed name REQUEST is used.
  EXPECT_EQ(slurpfile("REQUEST.REQ"), "FILE4\r\n");
}

// ZConnect → MagicNET/ProNET → ZConnect keeps sender, recipients, subject,
// date (to the minute, as the formats carry it) and body.
TEST_F(OmbrelMagic, RoundTrips)
{
  // The same board and code in both list forms: 18 characters and 22 blanks before the code, or
  // the code and 27 blanks before the name.
  putfile("m.lst", crlf({std::string("/RECHNER/ALLGEMEIN").append(22, ' ') + "0123"}));
  putfile("p.lst", crlf({std::string("0123").append(27, ' ') + "/RECHNER/ALLGEMEIN"}));
  // Too long for the subject line of MagicNET, so it comes back whole only if the "$ Betreff" line
  // is written and read again.
  const std::string subject = "Ein Betreff, der laenger ist als 25 Zeichen";
  // The first message goes to a board and carries the optional headers, the second is private and
  // has none of them. Both dates have 00 seconds, as MagicNET could not bring others back.
  const std::string zc =
      zmsg({"EMP: /RECHNER/ALLGEMEIN", "ABS: HANS@MAGICBOX (Hans Mueller)", "BET: " + subject,
            "EDA: 20240509140500W+0", "MID: m1@magicbox", "BEZ: r1@x", "ROT: MAGICBOX!HUB", "F-TO: Alle"},
           "Erste Zeile\r\n\r\nDritte Zeile\r\n") +
      zmsg({"EMP: OTTO@MAUSBOX", "ABS: ANNA@MAGICBOX", "BET: privat", "EDA: 19991231235900W+0"}, "kurz\r\n");
  putfile("in.zc", zc);
  const auto orig = readzbuffer(zc);
  for (const auto& [to, from, net, list] :
       {std::tuple{"-zm", "-mz", "-nMagicNET", "m.lst"}, std::tuple{"-zp", "-pz", "-nProNET", "p.lst"}}) {
    // -m is needed for the check of msgid below, since MagicNET leaves out the id without it.
    ASSERT_EQ(run({to, net, "-m", "in.zc", "mid.msg", list}).code, 0) << to;
    ASSERT_EQ(run({from, net, "mid.msg", "back.zc", list}).code, 0) << from;
    const auto back = readzbuffer(slurpfile("back.zc"));
    expectkept(orig, back, to);
    // Stops here if the numbers differ, because the loop uses one index for both lists.
    ASSERT_EQ(back.size(), orig.size());
    for (size_t i = 0; i < orig.size(); ++i) {
      EXPECT_EQ(back[i].hd.realname, orig[i].hd.realname) << to << i;
      EXPECT_EQ(back[i].hd.references, orig[i].hd.references) << to << i;
    }
    EXPECT_EQ(back[0].hd.msgid, "m1@magicbox") << to;
    EXPECT_EQ(back[0].hd.fido_to, "Alle") << to;
  }
}

// A ZConnect header line of some MiB is read; the message goes out.
TEST_F(OmbrelMagic, HeaderLinesOfSomeMiBAreRead)
{
  putfile("b.lst", "");
  // 3 << 20 is 3145728 bytes, in one line.
  const std::string org(3 << 20, 'o');
  putfile("in.zc", zmsg({"EMP: u@box", "ABS: a@b", "BET: eins", "ORG: " + org}, "text\r\n") +
                       zmsg({"EMP: u@box", "ABS: a@b", "BET: zwei"}, "mehr\r\n"));
  ASSERT_EQ(run({"-zm", "-nNet", "in.zc", "out", "b.lst"}).code, 0);
  const std::string out = slurpfile("out");
  EXPECT_NE(out.find("\r\ntext\r\n\x18\r\n"), std::string::npos);
  // The second message shows that the reader stood at the right place again after the long line.
  EXPECT_NE(out.find("\r\nmehr\r\n\x18\r\n"), std::string::npos);
}

// Whatever line end a body has at its end, the 18h line stands on a line
// of its own: every message comes back, each with its text, its last line
// ended by CR LF.
TEST_F(OmbrelMagic, BodyLineEndsRoundTrip)
{
  putfile("b.lst", "");
  // On the left the body as sent, on the right as it comes back. Only the last line end is
  // changed: "a\nb\n" keeps its inner LF. A 1Ah at the end goes first, then the LF before it
  // becomes CR LF. An empty body gets no line end.
  const std::pair<std::string, std::string> bodies[] = {
      {"eins\r\n", "eins\r\n"}, {"zwei\n", "zwei\r\n"},   {"drei\r\n", "drei\r\n"},
      {"a\nb\n", "a\nb\r\n"},    {"cr\r", "cr\r\n"},       {"ohne", "ohne\r\n"},
      {"\n", "\r\n"},             {"eof\n\x1a", "eof\r\n"}, {"", ""},
  };
  // All bodies go into one file, because an 18h line stuck to the text of one message would show
  // in the next one.
  std::string zc;
  for (size_t i = 0; i < std::size(bodies); ++i)
    zc += zmsg({"EMP: u@box", "ABS: a@b", "BET: m" + std::to_string(i)}, bodies[i].first);
  putfile("in.zc", zc);
  for (const auto& [to, from] : {std::pair{"-zm", "-mz"}, std::pair{"-zp", "-pz"}}) {
    ASSERT_EQ(run({to, "-nNet", "in.zc", "mid.msg", "b.lst"}).code, 0) << to;
    ASSERT_EQ(run({from, "-nNet", "mid.msg", "back.zc", "b.lst"}).code, 0) << from;
    const auto back = readzbuffer(slurpfile("back.zc"));
    // Must hold before the loop, which takes its expected body from bodies by the index of the
    // message read.
    ASSERT_EQ(back.size(), std::size(bodies)) << to;
    for (size_t i = 0; i < back.size(); ++i) {
      // The number in the subject shows which message was lost or swapped, where the body alone
      // would only differ.
      EXPECT_EQ(back[i].hd.betreff, "m" + std::to_string(i)) << to;
      EXPECT_EQ(back[i].body, bodies[i].second) << to << " m" << i;
    }
  }
}

}  // namespace
}  // namespace dunrik::test

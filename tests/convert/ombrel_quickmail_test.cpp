// QuickMail (and GS-Mailbox) files to and from ZConnect: golden fixtures,
// tables of recipients, paths, types and dates, errors and the round trip.
#include "ombrel_test.h"

namespace dunrik::test {
namespace {

using OmbrelQuick = OmbrelTest;

// One QuickMail message: the eight lines, then the body.
std::string qmsg(const std::string& emp, const std::string& abs, const std::string& datum,
                 const std::string& pfad, const std::string& typ, const std::string& body,
                 const std::string& bet = "Betreff")
{
  // The order is recipient, subject, sender, date, path, id, type and size, so bet comes second in
  // the file although it is the last parameter. No separator stands between the size line and the
  // body: the byte count alone tells where the next message starts.
  return crlf({emp, bet, abs, datum, pfad, "id@box", typ, std::to_string(body.size())}) + body;
}

// LEN has to be the exact byte count of the body, because readers find the next header by it; the
// empty line closes the header.
std::string zmsg(std::vector<std::string> head, const std::string& body)
{
  head.push_back("LEN: " + std::to_string(body.size()));
  head.push_back("");
  return crlf(head) + body;
}

TEST_F(OmbrelQuick, GoldenFiles)
{
  fs::copy_file(ombreldata("quickmail.msg"), "q.msg");
  fs::copy_file(ombreldata("outgoing.zc"), "o.zc");
  ASSERT_EQ(run({"-qz", "q.msg", "q.zc"}).code, 0);
  EXPECT_EQ(slurpfile("q.zc"), slurpfile(ombreldata("quickmail.zc")));
  const auto msgs = readzbuffer(slurpfile("q.zc"));
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].hd.GetFirstEmpfaenger(), "/RECHNER/PC");
  EXPECT_EQ(msgs[0].hd.netztyp, 10);
  EXPECT_EQ(msgs[1].hd.typ, "B");
  // The length is given because the data starts with a NUL, at which a plain C string would end.
  EXPECT_EQ(msgs[1].body, std::string("\x00\x01\x02\x03", 4));

  ASSERT_EQ(run({"-zq", "o.zc", "o.qm"}).code, 0);
  EXPECT_EQ(slurpfile("o.qm"), slurpfile(ombreldata("outgoing.quickmail")));
}

// One conversion: zq chooses the direction, ZConnect to QuickMail when true, and g adds the -g
// switch. The input is a whole file in the source format.
struct Case {
  std::string name;
  bool zq, g;
  std::string in;
  std::vector<std::string> lines;  // expected lines of the output
};

TEST_F(OmbrelQuick, Cases)
{
  const std::string body = "x\r\n";
  const std::vector<std::string> zbase{"ABS: a@b", "BET: Betreff", "EDA: 20020308091000W+0"};
  // Appends the further header lines to the defaults without replacing any, so a case must not
  // repeat ABS, BET or EDA. An empty typ leaves the TYP line out, which makes a text message.
  auto z = [&](std::vector<std::string> more, const std::string& typ = "") {
    std::vector<std::string> h = zbase;
    h.insert(h.end(), more.begin(), more.end());
    if (!typ.empty()) h.push_back("TYP: " + typ);
    return zmsg(h, body);
  };
  // Two-digit years become 19xx or 20xx: 99 gives 1999, 02 gives 2002. An empty or unreadable date
  // takes the clock's time with 00 seconds. Boards use backslashes in QuickMail and keep slashes
  // with -g. The path is turned round on the way to ZConnect, " A  B C " to C!B!A with extra
  // blanks dropped; the other way keeps the order and ends in a blank unless -g is set. A private
  // address loses the domain behind the box name, but a dot before the @ stays.
  const Case cases[] = {
      {"board to ZC", false, false, qmsg("RECHNER\\PC", "a@b", "0203080910", "", "T", body), {"EMP: /RECHNER/PC"}},
      {"board to ZC -g", false, true, qmsg("RECHNER/PC", "a@b", "0203080910", "", "T", body),
       {"EMP: /RECHNER/PC"}},
      {"board with slash to ZC", false, false, qmsg("\\A\\B", "a@b", "0203080910", "", "T", body), {"EMP: /A/B"}},
      {"private to ZC", false, false, qmsg("user@box.domain", "a@b", "0203080910", "", "T", body),
       {"EMP: user@box.domain"}},
      {"path to ZC", false, false, qmsg("x@y", "a@b", "0203080910", " A  B C ", "T", body), {"ROT: C!B!A"}},
      {"binary to ZC", false, false, qmsg("x@y", "a@b", "0203080910", "", "B", body), {"BIN:", "LEN: 3"}},
      {"text to ZC", false, false, qmsg("x@y", "a@b", "0203080910", "", "T", body), {"X_C:", "X-DW-NTP: 10"}},
      {"date to ZC", false, false, qmsg("x@y", "a@b", "9912312359", "", "T", body), {"EDA: 19991231235900W+0"}},
      {"empty date", false, false, qmsg("x@y", "a@b", "", "", "T", body), {"EDA: 20020308091000W+0"}},
      {"date not digits", false, false, qmsg("x@y", "a@b", "99-12-31", "", "T", body), {"EDA: 20020308091000W+0"}},
      {"board to QM", true, false, z({"EMP: /RECHNER/PC"}), {"RECHNER\\PC"}},
      {"board to QM -g", true, true, z({"EMP: /RECHNER/PC"}), {"RECHNER/PC"}},
      {"private to QM", true, false, z({"EMP: user@box.dom.de"}), {"user@box"}},
      {"private dot in name", true, false, z({"EMP: u.ser@box"}), {"u.ser@box"}},
      {"path to QM", true, false, z({"EMP: x@y", "ROT: C!B!A"}), {"C B A "}},
      {"path to QM -g", true, true, z({"EMP: x@y", "ROT: C!B!A"}), {"C B A"}},
      {"path with blank to QM", true, false, z({"EMP: x@y", "ROT: C!B! "}), {"C B "}},
      {"no path to QM", true, false, z({"EMP: x@y"}), {"y@id"}},
      {"date to QM", true, false, z({"EMP: x@y"}), {"0203080910"}},
      {"binary to QM", true, false, z({"EMP: x@y"}, "BIN"), {"B", "3"}},
  };
  for (const Case& c : cases) {
    putfile("in", c.in);
    std::vector<std::string> args{c.zq ? "-zq" : "-qz", "in", "out"};
    // The switch stands behind the file names here, so these cases also cover switches at the end
    // of the command line.
    if (c.g) args.push_back("-g");
    clock = DateTime{2002, 3, 8, 9, 10, 11};
    const Result r = run(args);
    EXPECT_EQ(r.code, 0) << c.name << r.console;
    const std::string out = slurpfile("out");
    // QuickMail output cannot be read by readzbuffer, so the count is checked in one direction
    // only.
    if (!c.zq) {
      EXPECT_EQ(readzbuffer(out).size(), 1u) << c.name;
    }
    const std::string all = "\r\n" + out;
    for (std::string l : c.lines) {
      // A marker, not a text to look for: an empty line says nothing by itself, so the search
      // takes in the lines before it to pin down its place.
      if (l == "y@id") {  // the path line is empty: sender, date, empty path, id
        EXPECT_NE(all.find("\r\na@b\r\n0203080910\r\n\r\n"), std::string::npos) << c.name << all;
        continue;
      }
      EXPECT_NE(all.find("\r\n" + l + "\r\n"), std::string::npos) << c.name << ": " << l << "\n" << all;
    }
  }
}

TEST_F(OmbrelQuick, ShortAndDamagedInput)
{
  putfile("in", "kurz\r\n");
  // A file with fewer than the eight header lines is no error: it gives exit code 0 and no
  // message.
  EXPECT_EQ(run({"-qz", "in", "out"}).code, 0);
  EXPECT_EQ(slurpfile("out"), "");

  // A size line that is no number: what came before stays, exit code 2.
  const std::string good = qmsg("x@y", "a@b", "0203080910", "", "T", "gut\r\n");
  // The broken message follows a good one, so the test can tell stopping at the damage from losing
  // everything.
  putfile("in", good + crlf({"x@y", "S", "a@b", "0203080910", "", "id", "T", "zwoelf"}) + "body");
  Result r = run({"-qz", "in", "out"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.console.find("\nFehler - Konvertierung abgebrochen\n"), std::string::npos);
  auto msgs = readzbuffer(slurpfile("out"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, "gut\r\n");

  // A size beyond the end of the file.
  putfile("in", good + crlf({"x@y", "S", "a@b", "0203080910", "", "id", "T", "500"}) + "body");
  // The size line claims 500 bytes where 4 follow. The message is refused as a whole rather than
  // written with a short body, so one message remains.
  EXPECT_EQ(run({"-qz", "in", "out"}).code, 2);
  EXPECT_EQ(readzbuffer(slurpfile("out")).size(), 1u);

  // A damaged ZConnect buffer.
  putfile("in", zmsg({"EMP: x@y", "ABS: a@b"}, "eins\r\n") + "Unsinn ohne Doppelpunkt\r\n\r\n");
  r = run({"-zq", "in", "out"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(slurpfile("out").find("eins"), std::string::npos);
}

// ZConnect → QuickMail → ZConnect keeps sender, recipients, subject, date
// and body.
TEST_F(OmbrelQuick, RoundTrip)
{
  // Both dates end in 00 seconds because a QuickMail date stops at the minute. The first body has
  // no line end at its close and the second has NUL, 0x1a and 0xff, so added line ends or text
  // handling of binary data would show.
  const std::string zc =
      zmsg({"EMP: /RECHNER/PC", "ABS: hans@quickbox", "BET: Neue Grafikkarte", "EDA: 20240509140500W+0",
            "MID: m1@quickbox", "ROT: quickbox"},
           "Zeile eins\r\n\r\nZeile drei ohne Ende") +
      zmsg({"EMP: otto@box", "ABS: anna@quickbox", "BET: Datei", "EDA: 19991231235900W+0", "TYP: BIN"},
           std::string("\x00\x1a\xff\r\n", 5));
  putfile("in.zc", zc);
  const auto orig = readzbuffer(zc);
  for (const bool g : {false, true}) {
    std::vector<std::string> to{"-zq", "in.zc", "mid.qm"}, from{"-qz", "mid.qm", "back.zc"};
    // Both directions need the same setting, since -g changes how boards and paths are written in
    // the file between them.
    if (g) to.push_back("-g"), from.push_back("-g");
    ASSERT_EQ(run(to).code, 0);
    ASSERT_EQ(run(from).code, 0);
    const auto back = readzbuffer(slurpfile("back.zc"));
    expectkept(orig, back, g ? "-g" : "");
    // The fatal check inside expectkept returns from that helper alone, so the size is asserted
    // again before the loop indexes back.
    ASSERT_EQ(back.size(), orig.size());
    for (size_t i = 0; i < orig.size(); ++i) {
      EXPECT_EQ(back[i].hd.msgid, orig[i].hd.msgid) << i;
      EXPECT_EQ(back[i].hd.typ, orig[i].hd.typ) << i;
    }
  }
}

}  // namespace
}  // namespace dunrik::test

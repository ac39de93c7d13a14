// The Ombrel tool frame: switches and modes, the board list file, the
// shared routines, the file checks and the tool run through the program.
#include <sys/wait.h>

#include <cstdio>

#include "base/strings.h"
#include "convert/ombrel/ombrel.h"
#include "ombrel_test.h"

namespace dunrik::test {
namespace {

using OmbrelFrame = OmbrelTest;

// One row of the switch table. The arguments go straight to getpar, without a program start. In a
// row with exitcode 1 the fields direction, netzname, bretth and boxname are not compared, so they
// stay 0 or empty there.
struct ParCase {
  std::vector<std::string> args;
  int exitcode;  // -1: the arguments are taken
  int32_t direction;
  std::string netzname, bretth, boxname;
  bool parerr;  // "Ungültige(r) Parameter" in front of the help page
};

TEST_F(OmbrelFrame, SwitchesAndModes)
{
  // The net name fills eight places: "MyNet" gets three blanks, "VeryLongNetName" is cut to
  // "VeryLong". Group and box name of the Maus modes come back in capitals, and the box name is
  // cut to eight but not padded: "VeryLongBox" gives "VERYLONG", "mybox" gives "MYBOX".
  const ParCase cases[] = {
      {{"-mz", "in", "out", "b"}, 1, 0, "", "", "", false},  // no net name
      {{"-qz", "in", "out"}, -1, omQuickToZ, "", "", "", false},
      {{"-mz", "-nMyNet", "in", "out", "b"}, -1, omMagicToZ, "MyNet   ", "", "", false},
      {{"-zp", "-nVeryLongNetName", "in", "out", "b"}, -1, omZToPro, "VeryLong", "", "", false},
      {{"-sz", "-hgruppe/sub", "-bmybox", "in", "out"}, -1, omMausToZ, "", "GRUPPE/SUB", "MYBOX", false},
      {{"-zs", "-hG", "-bVeryLongBox", "in", "out"}, -1, omZToMaus, "", "G", "VERYLONG", false},
      {{"-sz", "-h", "-bmybox", "in", "out"}, 1, 0, "", "", "", false},  // "-h" alone: help
      {{"-sz", "-hgruppe", "in", "out"}, 1, 0, "", "", "", false},       // no server name
      {{"-/mz", "-nNet", "in", "out", "b"}, 1, 0, "", "", "", true},
      {{"/MZ", "/nNet", "in", "out", "b"}, -1, omMagicToZ, "Net     ", "", "", false},
      {{"-mn", "-nNet", "in", "out", "b"}, -1, omMagicToNetcall, "Net     ", "", "", false},
      {{"-zq", "in"}, 1, 0, "", "", "", false},  // no output file
      {{"in", "out"}, 1, 0, "", "", "", false},  // no mode
      {{"-zq", "a", "b", "c", "d"}, 1, 0, "", "", "", true},
      {{"-zq", "-x", "a", "b"}, 1, 0, "", "", "", true},
      {{"-?"}, 1, 0, "", "", "", false},
  };
  for (const ParCase& c : cases) {
    // Each row has its own console and its own object, so neither text nor settings of an earlier
    // row can satisfy a later check.
    std::ostringstream con;
    TOmbrel o(con);
    // Only a ConvertError changes this value, so -1 after the call means that getpar came back
    // normally.
    int code = -1;
    try {
      o.getpar(c.args);
    } catch (const ConvertError& e) {
      code = e.code();
    }
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(code, c.exitcode) << where;
    EXPECT_EQ(con.str().find("Ungültige(r) Parameter") != std::string::npos, c.parerr) << where;
    if (code == 1) {
      EXPECT_NE(con.str().find("QuickMail:  dunrik Ombrel [-qz|zq] [-g] <Eingabe> <Ausgabe>"), std::string::npos)
          << where;
      // A refused command line has no settings worth comparing; what counts is the code and the
      // help page.
      continue;
    }
    EXPECT_EQ(o.direction, c.direction) << where;
    EXPECT_EQ(o.netzname, c.netzname) << where;
    EXPECT_EQ(o.bretth, c.bretth) << where;
    EXPECT_EQ(o.boxname, c.boxname) << where;
  }
}

TEST_F(OmbrelFrame, FlagsFilesAndTheNamesLine)
{
  std::ostringstream con;
  TOmbrel o(con);
  // The same object is used for two calls here, unlike in the table above, because the second call
  // has to show that nothing of the first one is left.
  o.getpar({"-zs", "-hG", "-bB", "-m", "-i", "-o", "-g", "-oe", "-psa", "-on", "-kf", "-it", "-mm",
            "In.ZC", "Out.MTS"});
  EXPECT_TRUE(o.msgids && o.mausinfos && o.mkoutfile && o.g_und_s && o.mausit_files);
  // These four are on at the start and the switches turn them off; the flags of the line above
  // work the other way round.
  EXPECT_FALSE(o.mausoe || o.mauspsa || o.mauson || o.mauskf);
  // Only the lower bound is checked for the bare "-mm".
  EXPECT_GE(o.maxmaus, 0);
  EXPECT_EQ(o.infile, "in.zc");
  EXPECT_EQ(o.outfile, "out.mts");
  EXPECT_NE(con.str().find("in.zc  »»  out.mts\n\n"), std::string::npos);

  // Every run starts from the initial settings.
  o.getpar({"-qz", "a", "b"});
  EXPECT_FALSE(o.msgids || o.mausinfos || o.mkoutfile || o.g_und_s || o.mausit_files);
  EXPECT_TRUE(o.mausoe && o.mauspsa && o.mauson && o.mauskf);
  EXPECT_EQ(o.maxmaus, 0);
}

// File names are taken in lower case and found whatever the case of their
// letters; an absolute name is no switch.
TEST_F(OmbrelFrame, AbsoluteFileNamesAreNoSwitches)
{
  fs::create_directory("Sub");
  fs::copy_file(ombreldata("quickmail.msg"), "Sub/In.MSG");
  // An absolute path starts with "/", which also opens a switch, as "/MZ" does in
  // SwitchesAndModes. The output is asked for as Out.zc and appears as out.zc, while the directory
  // Sub keeps its capital.
  const Result r = run({"-qz", (dir_ / "Sub/In.MSG").string(), (dir_ / "Sub/Out.zc").string()});
  EXPECT_EQ(r.code, 0) << r.console;
  EXPECT_EQ(slurpfile("Sub/out.zc"), slurpfile(ombreldata("quickmail.zc")));
}

// One line of a board list and the entry it should give. The two list forms put their columns
// differently, so pronet belongs to the line.
struct BoardCase {
  bool pronet;
  std::string line;
  std::string code, name;  // name empty: the line is skipped
};

TEST_F(OmbrelFrame, BoardListLines)
{
  // resize fills up with blanks or cuts, so whatever is appended starts exactly at offset n. The
  // code stands at offset 40 in the MagicNET form, the board name at offset 31 in the ProNET form.
  auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  // The row with 38 times "N" tests the length limit. Name and " x" fill the 40 columns, but the
  // "/" put in front takes one place, so the result of 40 characters ends in "_" and the "x" is
  // lost.
  const BoardCase cases[] = {
      {false, pad("Rechner Allgemein", 40) + "0123", "0123", "/Rechner_Allgemein"},
      {false, pad("/A/B", 40) + " XY9  ", "XY9", "/A/B"},
      {false, pad("/A/B", 40) + "  LONGCODE", "LONG", "/A/B"},
      {false, "Kurz und gut", "", "/Kurz_und_gut"},
      {false, "   " + pad("Eingerueckt x", 40) + "0001", "0001", "/Eingerueckt_x"},
      {false, "# Kommentar", "", ""},
      {false, "", "", ""},
      {false, pad(std::string(38, 'N') + " x", 40) + "CODE", "CODE", "/" + std::string(38, 'N') + "_"},
      {true, pad("A123  Test", 31) + "/PRO/TEST", "A123", "/PRO/TEST"},
      {true, pad("B7    Test", 31) + "  /PRO/B7  ", "B7", "/PRO/B7"},
      {true, "CODE  Name", "", ""},
      {true, "; Kommentar", "", ""},
      {true, "----  ----", "", ""},
  };
  for (const BoardCase& c : cases) {
    putfile("b.lst", crlf({c.line}));
    std::ostringstream con;
    TOmbrel o(con);
    o.brettfile = "b.lst";
    o.loadbretter(c.pronet);
    if (c.name.empty()) {
      EXPECT_TRUE(o.bretter.empty()) << c.line;
      continue;
    }
    // An ASSERT, because the next checks read bretter[0].
    ASSERT_EQ(o.bretter.size(), 1u) << c.line;
    EXPECT_EQ(o.bretter[0].code, c.code) << c.line;
    EXPECT_EQ(o.bretter[0].name, c.name) << c.line;
    EXPECT_EQ(con.str(), "lade Brettliste ... ok.\n\n");
  }
}

TEST_F(OmbrelFrame, BoardListIsSortedByName)
{
  // The lines stand out of order on purpose, and the two "/AA" entries differ only in their last
  // letter, so the whole name has to decide.
  putfile("b.lst", crlf({"/ZZ x", "/AA x", "/Ab x", "/AA y"}));
  std::ostringstream con;
  TOmbrel o(con);
  o.brettfile = "b.lst";
  o.loadbretter(false);
  std::vector<std::string> names;
  for (const auto& b : o.bretter) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"/AA_x", "/AA_y", "/Ab_x", "/ZZ_x"}));
}

TEST_F(OmbrelFrame, BoardListErrors)
{
  std::vector<std::string> many;
  // Runs from /B0 to /B2000, which is one entry above the limit.
  for (int i = 0; i < 2001; ++i) many.push_back("/B" + std::to_string(i) + " x");
  struct Case {
    std::string file;  // empty: no file
    std::string text;
  } cases[] = {
      {"", "Fehler: Bretterdatei fehlt"},
      {crlf({"/GUT x", "/OHNELEERZEICHEN"}), "Fehler: Fehler in Brettdatei"},
      {crlf(many), "Fehler: zu viele Einträge in Brettdatei!"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    // Takes away the list of the row before. With ec a failure is not thrown, so it cannot end the
    // test.
    fs::remove("b.lst", ec);
    if (!c.file.empty()) putfile("b.lst", c.file);
    std::ostringstream con;
    TOmbrel o(con);
    o.brettfile = "b.lst";
    int code = 0;
    try {
      o.loadbretter(false);
    } catch (const ConvertError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, 1) << c.text;
    EXPECT_NE(con.str().find(c.text), std::string::npos) << con.str();
  }
  // 2000 entries are fine.
  many.pop_back();
  // Now /B0 to /B1999 are left, exactly the largest number that is accepted.
  putfile("b.lst", crlf(many));
  std::ostringstream con;
  TOmbrel o(con);
  o.brettfile = "b.lst";
  o.loadbretter(false);
  EXPECT_EQ(o.bretter.size(), 2000u);
}

TEST(OmbrelShared, Reverse)
{
  // The parts change places at each "!". Empty parts count too: "a!!b" keeps its double mark and
  // "!a" becomes "a!". Blanks around the whole path are dropped, and a "-" does not split.
  const std::pair<std::string, std::string> cases[] = {
      {"a!b!c", "c!b!a"}, {"single", "single"}, {"a!!b", "b!!a"}, {"", ""},
      {"  x!y  ", "y!x"}, {"!a", "a!"},         {"lang-er!k", "k!lang-er"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TOmbrel::reverse(in), out) << in;
}

TEST(OmbrelShared, DatesFromTheClock)
{
  std::ostringstream con;
  TOmbrel o(con);
  // The clock stands still until the end of the test, so both ways of reading the time must agree.
  FixedWallClock fixed({1999, 12, 31, 23, 58, 7});
  EXPECT_EQ(o.zdate(), "9912312358");
  THeader hd;
  // datum has not been set yet, so it is filled from the clock. It has no seconds: the 7 is
  // dropped and zdatum ends its time in 00.
  o.setzdate(hd);
  EXPECT_EQ(hd.datum, "9912312358");
  EXPECT_EQ(hd.zdatum, "19991231235800W+0");
  // A datum that is already there wins over the clock. The two-digit year 03 becomes 2003, while
  // 99 above became 1999.
  hd.datum = "0301020304";
  o.setzdate(hd);
  EXPECT_EQ(hd.zdatum, "20030102030400W+0");
}

TEST(OmbrelShared, PlainNames)
{
  EXPECT_EQ(ombrelplainname("MYBOX"), "MYBOX");
  EXPECT_EQ(ombrelplainname("../../etc/passwd"), "etcpasswd");
  EXPECT_EQ(ombrelplainname("..hidden"), "hidden");
  EXPECT_EQ(ombrelplainname("a b\\c:d"), "abcd");
  // Nothing may be left of a name, so a caller needs a substitute. RequestFiles in the MagicNET
  // tests expects REQUEST.REQ for the box name "..".
  EXPECT_EQ(ombrelplainname("///"), "");
}

TEST_F(OmbrelFrame, InputAndOutputChecks)
{
  Result r = run({"-qz", "missing.msg", "out.zc"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.console.find("Fehler: Eingabedatei nicht vorhanden"), std::string::npos);

  // The content need not be a valid message, since both runs below stop at the output check; it is
  // compared again at the end.
  putfile("in.msg", "12345678901234567890");
  r = run({"-qz", "in.msg", "nodir/out.zc"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.console.find("Fehler: ungültige Ausgabedatei"), std::string::npos);

  // The output must never be the input: creating it would empty the input.
  r = run({"-qz", "in.msg", "IN.MSG"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.console.find("Fehler: ungültige Ausgabedatei"), std::string::npos);
  EXPECT_EQ(slurpfile("in.msg"), "12345678901234567890");
}

// The tool as the program runs it: banner, exit codes, files.
TEST_F(OmbrelFrame, ThroughTheProgram)
{
  const char* bin = std::getenv("DUNRIK_BIN");
  if (!bin) GTEST_SKIP() << "DUNRIK_BIN not set";
  // Runs the program through the shell and collects both output streams. The arguments are not
  // quoted, so names with blanks would fall apart. The pipe is read to its end before pclose, as a
  // child with much to say would otherwise not get its text out.
  auto exec = [&](const std::string& args, std::string& out) {
    const std::string cmd = std::string(bin) + " Ombrel " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    out.clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    // A program ended by a signal gives -1, which no check below expects.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  std::string out;
  EXPECT_EQ(exec("", out), 1);
  EXPECT_NE(out.find("Ombrel - Magic/Quick/Maus/ZConnect - Konvertierer"), std::string::npos);
  EXPECT_NE(out.find("    -g   =  GS-Mailbox"), std::string::npos);

  // The child inherits the current directory of the test, so the short names in its arguments find
  // the files put here.
  fs::copy_file(ombreldata("quickmail.msg"), "q.msg");
  EXPECT_EQ(exec("-qz q.msg q.zc", out), 0) << out;
  EXPECT_EQ(slurpfile("q.zc"), slurpfile(ombreldata("quickmail.zc")));

  // A board missing from the list: the message is left out, exit code 2.
  fs::copy_file(ombreldata("outgoing.zc"), "o.zc");
  putfile("b.lst", crlf({"/NUR_EIN_BRETT x"}));
  EXPECT_EQ(exec("-zm -nMagicNET o.zc o.mag b.lst", out), 2) << out;
  EXPECT_NE(out.find("unbekanntes Brett:  /RECHNER_ALLGEMEIN"), std::string::npos);

  // An aborted conversion: exit code 2.
  putfile("bad.msg", crlf({"\x01", "-ohne Doppelpunkt", "BOX", "USER", "Betreff", "\x02", "", "\x18"}));
  // Takes the list written above. The "-" in front of the address line means a private message,
  // which needs a colon between box and user; without one the reader gives up.
  EXPECT_EQ(exec("-mz -nMagicNET bad.msg bad.zc b.lst", out), 2) << out;
  EXPECT_NE(out.find("Fehler - Konvertierung abgebrochen"), std::string::npos);
}

}  // namespace
}  // namespace dunrik::test

// The small browser commands on the fixture base: the read mode and its
// indicator, the board name search, the unread mark of a board, the
// modify commands (ROT13 checked against tr), printing into a file
// printer, and the file names a Fido message text offers for request.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/files.h"
#include "app/printjob.h"
#include "base/appservices.h"
#include "base/printer.h"
#include "base/resource.h"
#include "base/uihooks.h"
#include "browser/searchpattern.h"
#include "browser/smallcommands.h"
#include "commands_fixture.h"
#include "msgbase/extract.h"
#include "msgbase/marks.h"
#include "msgbase/store.h"
#include "platform/path.h"
#include "ui/keyhelp.h"
#include "../base/basefakes.h"

namespace dunrik::test {
namespace {

std::string slurp(const std::string& fn)
{
  std::ifstream in(fn, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- the words of a message text that name files -------------------------

struct WordsCase {
  std::vector<std::string> lines;
  bool magics;
  std::string files;
};

TEST(FileRequestWords, NamesAmongTheWords)
{
  const WordsCase cases[] = {
      {{"Request readme.txt from me"}, false, "README.TXT"},
      {{"NODELIST"}, false, "NODELIST"},  // second pass
      {{"NODELIST"}, true, "NODELIST"},
      {{"get NODELIST and news.txt"}, false, "NEWS.TXT"},  // found in the first pass: no second
      {{"see *NEWS.TXT* today"}, false, "NEWS.TXT"},
      {{"see _tools.zip_ here"}, false, "TOOLS.ZIP"},
      {{"glued readme.txt= and #info.txt"}, false, ""},
      {{"V1.23 V2.0b 120KB 1.5MB 0123/456789 user@host.org"}, false, ""},
      {{"FILES.BBS FILE_ID.DIZ GAME.DIZ 00GLOBAL.TXT DESCRIPT.ION"}, false, ""},
      {{"AB> get tools.zip"}, false, "TOOLS.ZIP"},
      {{"a.b.c and x**y.zip"}, false, ""},
      {{"PACKAGE.LZHX"}, true, "PACKAGE.LZHX"},
      {{"package.lzhx"}, true, ""},
      {{"the file (update.arj), and \xAE" "doc.txt\xAF."}, false, "UPDATE.ARJ DOC.TXT"},
      {{"ask for prog.zip/pw"}, false, "PROG.ZIP/pw"},
      {{"ISDN FAQ PGP RC5 V.FC"}, true, ""},
      {{"first.zip", "second.lzh third"}, false, "FIRST.ZIP SECOND.LZH"},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(fidorequestwords(c.lines, c.magics), c.files) << c.lines[0];
}

// --- board and user name matching -----------------------------------------

SearchPattern terms(const std::vector<std::pair<std::string, bool>>& t, bool suchand, bool igcase = false)
{
  SearchPattern p;
  for (const auto& [text, neg] : t) {
    p.seekstart[p.suchanz] = static_cast<uint8_t>(p.sst.size() + 1);
    p.seeklen[p.suchanz] = static_cast<uint8_t>(text.size());
    p.seeknot[p.suchanz] = neg;
    p.sst += text;
    ++p.suchanz;
  }
  p.suchand = suchand;
  p.igcase = igcase;
  return p;
}

TEST(NameMatch, TermsInOrder)
{
  const std::string long41 = std::string(40, 'A') + "B";
  struct Case {
    SearchPattern p;
    std::string name;
    bool hit;
  };
  const Case cases[] = {
      {terms({{"OLD", true}}, true), "A/NET/NEWS", true},  // only excluded terms, all absent
      {terms({{"OLD", true}}, true), "A/OLD/NEWS", false},
      {terms({{"OLD", true}, {"NEWS", false}}, false), "A/OLD/NEWS", false},
      {terms({{"NEWS", false}, {"OLD", true}}, false), "A/OLD/NEWS", true},
      {terms({{"NET", false}, {"RFC", false}}, true), "A/NET/RFC", true},
      {terms({{"NET", false}, {"RFC", false}}, true), "A/NET/FIDO", false},
      {terms({{"XY", false}, {"RFC", false}}, false), "A/NET/RFC", true},
      {terms({{long41, false}}, true), std::string(40, 'A') + "C", true},  // 40 characters compared
      {terms({{"NET", false}}, true, true), "a/net/rfc", true},
      {terms({{"\x8E", false}}, true, true), "a/\x84rger", false},  // no umlaut folding
      {terms({}, true), "A/NET", false},
  };
  for (const Case& c : cases) EXPECT_EQ(namematch(c.p, c.name), c.hit) << c.name << " " << c.p.sst;
}

// --- the commands on the fixture base ----------------------------------

class Small : public Commands {
 protected:
  void SetUp() override
  {
    Commands::SetUp();
    std::filesystem::create_directories(dir + "/TEMP");
    temppath = dir + "/TEMP/";
    installsmallcommands();
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
    fakescreen().rfehler1_ = [this](int nr, const std::string&) { errors.push_back(nr); };
  }
  void TearDown() override
  {
    fakescreen().rfehler_ = nullptr;
    fakescreen().rfehler1_ = nullptr;
    readmode = 0;
    Commands::TearDown();
  }
  static void go(const std::string& betreff) { dbgo(mbase, FixtureBase::msgrec(betreff)); }
  // The stored body of the current message.
  static std::string body()
  {
    const int32_t groesse = dbreadintn(mbase, mb_groesse);
    std::string s(static_cast<std::size_t>(groesse), '\0');
    std::ifstream in(dospath(ownpath + "MPUFFER." + std::to_string(dbreadintn(mbase, mb_ablage))), std::ios::binary);
    in.seekg(static_cast<uint32_t>(dbreadintn(mbase, mb_adresse)) + dbreadintn(mbase, mb_msgsize) - groesse);
    in.read(s.data(), groesse);
    return s;
  }
  static int32_t boardflags(const std::string& name)
  {
    FixtureBase::boardrec(name);
    return dbreadintn(bbase, bb_flags);
  }
  std::vector<int> errors;
};

TEST_F(Small, ReadModeIndicatorTexts)
{
  struct Case {
    int32_t mode;
    std::string date;
    bool showtime;
    std::string text;
  };
  const Case cases[] = {
      {0, "2612010000", false, "all messages         "},
      {1, "2612010000", false, "unread only         "},
      {3, "2612090000", false, "since 09.12.26         "},
      {5, "2612091530", true, "since 09.12.26, 15:30  "},
  };
  for (const Case& c : cases) {
    readmode = c.mode;
    readdate = ixdat(c.date);
    bs.showtime = c.showtime;
    EXPECT_EQ(lesemodetext(), c.text);
  }
}

TEST_F(Small, ReadModeSinceADateFiltersTheBoardList)
{
  installbuiltcommands();
  readmode = 0;
  // Alt-L, "since a date", 07.12.26 00:00: TALK (Cross, 8 December) and
  // READ (7 December 13:00) stay; SIZES (5 December) goes, and so does
  // the private-mail board (4 December).
  play(kViewBoards, "<Alt-L>d<x19>07.12.26<x0a>");
  EXPECT_EQ(readmode, 5);
  EXPECT_EQ(longdat(readdate), "2612070000");
  EXPECT_NE(row(2).find("since 07.12.26"), std::string::npos) << row(2);
  EXPECT_TRUE(onscreen("/DUNRIK/TALK"));
  EXPECT_TRUE(onscreen("/NET/READ"));
  EXPECT_FALSE(onscreen("/DUNRIK/SIZES"));
}

TEST_F(Small, ReadModeSinceADateShowsItsTimeWhole)
{
  // At 80 columns the key line makes room for the date with its time
  // before "Tab / Quit", in both languages; "new messages" keeps the
  // line as it was.
  installbuiltcommands();
  lesemodehook = show_lesemode;
  lesemodewidth = lesemodetextwidth;
  for (const char* file : {"TAMRIX-E.RES", "TAMRIX-D.RES"}) {
    SCOPED_TRACE(file);
    closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/" + file);
    readmode = 2;
    play(kViewBoards, "");
    const std::string before = row(2);
    play(kViewBoards, "<Alt-L>d<x19>07.12.26<Enter><x19>15:30<x0a>");
    ASSERT_EQ(readmode, 5);
    const std::string line = row(2);
    const std::size_t at = line.find(getres(403) + "07.12.26, 15:30");
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_LT(at, line.find("Tab /")) << line;
    play(kViewBoards, "<Alt-L>n");
    EXPECT_EQ(readmode, 2);
    EXPECT_EQ(row(2), before);
  }
  lesemodehook = nullptr;
  lesemodewidth = nullptr;
}

TEST_F(Small, BoardUnreadMarkFollowsTheReadState)
{
  // READ holds one message, read: marking it unread sets the board's
  // mark, marking it read again clears it.
  EXPECT_EQ(boardflags("A/NET/READ") & 2, 0);
  go("Done");
  modigelesen();
  EXPECT_EQ(boardflags("A/NET/READ") & 2, 2);
  go("Done");
  modigelesen();
  EXPECT_EQ(boardflags("A/NET/READ") & 2, 0);
  // A board with further unread messages keeps its mark.
  go("Talk 20");
  modigelesen();
  EXPECT_EQ(boardflags("A/DUNRIK/TALK") & 2, 2);
}

TEST_F(Small, TypeSteps)
{
  go("Talk 20");
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    modityp();
    seen += static_cast<char>(dbreadintn(mbase, mb_typ));
    seen += (dbreadintn(mbase, mb_flags) & 4) ? "+" : "-";
  }
  EXPECT_EQ(seen, "B-T+T-");  // binary, MIME, text
  dbwritenint(mbase, mb_flags, dbreadintn(mbase, mb_flags) | 4);
  modityp();  // text with the multipart bit counts as MIME
  EXPECT_EQ(static_cast<char>(dbreadintn(mbase, mb_typ)), 'T');
  EXPECT_EQ(dbreadintn(mbase, mb_flags) & 4, 0);
  go("Talk 04");  // unsent
  modityp();
  EXPECT_EQ(errors, std::vector<int>{425});
}

TEST_F(Small, Rot13TwiceIsTheIdentityAndMatchesTr)
{
  go("Talk 20");
  // A body with umlauts and other bytes above 7Fh, put in place first.
  const std::string text = "Hello, World! \x84\x94\x81 zZ 0123 \xE1\r\n" + std::string(70000, 'q') + "end\r\n";
  const std::string src = dir + "/TEMP/body";
  {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    hd.groesse = static_cast<int32_t>(text.size());
    DosFile f(src);
    ASSERT_TRUE(f.rewrite(1));
    ASSERT_TRUE(writeheader(hd, f));
    f.blockwrite(text.data(), text.size());
    f.close();
    closeablage();
    ASSERT_TRUE(xwrite(src));
    dbwritenint(mbase, mb_groesse, hd.groesse);
  }
  ASSERT_EQ(body(), text);
  modirot13();
  const std::string once = body();
  std::ofstream(src, std::ios::binary) << text;
  const std::string cmd = "tr 'A-Za-z' 'N-ZA-Mn-za-m' < '" + src + "' > '" + src + ".tr'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(once, slurp(src + ".tr"));
  modirot13();
  EXPECT_EQ(body(), text);
  EXPECT_TRUE(errors.empty());
}

TEST_F(Small, Rot13Refusals)
{
  struct Case {
    const char* betreff;
    std::function<void()> setup;
    int error;
  };
  const Case cases[] = {
      {"Talk 04", [] {}, 422},                                     // unsent
      {"Talk 21", [] { dbwritenint(mbase, mb_typ, 'B'); }, 423},   // binary
      {"Talk 22", [] { dbwritenint(mbase, mb_groesse, 0); }, 424},  // empty body
      {"Talk 23", [] { dbwritenint(mbase, mb_adresse, 0x7000000); }, 424},  // outside the store
  };
  for (const Case& c : cases) {
    errors.clear();
    go(c.betreff);
    c.setup();
    const std::string store = slurp(dospath(ownpath + "MPUFFER." + std::to_string(dbreadintn(mbase, mb_ablage))));
    modirot13();
    EXPECT_EQ(errors, std::vector<int>{c.error}) << c.betreff;
    EXPECT_EQ(slurp(dospath(ownpath + "MPUFFER." + std::to_string(dbreadintn(mbase, mb_ablage)))), store);
  }
}

TEST_F(Small, HighlightAndReceiveDate)
{
  go("Talk 20");
  const int32_t nt = dbreadintn(mbase, mb_netztyp);
  modihighlite();
  EXPECT_EQ(dbreadintn(mbase, mb_netztyp), nt ^ 0x1000);
  modihighlite();
  EXPECT_EQ(dbreadintn(mbase, mb_netztyp), nt);
  // The take-over box set: the receive date becomes the date of origin.
  dbwritenint(mbase, mb_origdatum, ixdat("2501020304"));
  playrun("<Down><Down>J<x0a>", [] { modiempfdatum(); });
  go("Talk 20");
  EXPECT_EQ(longdat(dbreadintn(mbase, mb_empfdatum)), "2501020304");
}

TEST_F(Small, SubjectLongerThanTheFieldStaysWholeInTheHeader)
{
  go("Talk 20");
  const std::string subject = "A subject of more than forty characters, kept whole";
  playrun("<x19>" + subject + "<x0a>", [] { modibetreff(); });
  go(subject.substr(0, 40));
  ASSERT_NE(dbrecno(mbase), 0);
  EXPECT_EQ(dbreadnstr(mbase, mb_betreff), subject.substr(0, 40));
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  EXPECT_EQ(hd.betreff, subject);
  EXPECT_EQ(body(), "line\r\n");
  go("Talk 04");
  playrun("<Esc>", [] { modibetreff(); });
  EXPECT_EQ(errors, std::vector<int>{422});
}

TEST_F(Small, PrintingIntoAFilePrinterIsByteExact)
{
  druckprog = dir + "/PRINTED";
  drucklpt = 1;
  druckinit = "^[E";
  druckexit = "";
  druckformlen = 0;
  drucklira = 0;
  go("Talk 20");
  const std::string ref = dir + "/TEMP/ref";
  ASSERT_TRUE(extract_msg(xmHeaderText, "", ref, false, xdPrivate));
  std::string expect = "\x1b" "E";
  {
    std::ifstream in(ref, std::ios::binary);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      expect += l + "\r\n";
    }
  }
  expect += '\x1a';
  print_msg(true);
  EXPECT_EQ(slurp(dir + "/PRINTED1"), expect);
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/TEMP") || std::filesystem::exists(ref));
  // A binary message prints nothing.
  std::filesystem::remove(dir + "/PRINTED1");
  dbwritenint(mbase, mb_typ, 'B');
  print_msg(true);
  EXPECT_EQ(errors, std::vector<int>{436});
  EXPECT_FALSE(std::filesystem::exists(dir + "/PRINTED1"));
}

TEST_F(Small, BoardNameSearchStandsOnTheSmallestPosition)
{
  installbuiltcommands();
  readmode = 0;
  // "NET" hits RFC, FIDO and READ; RFC has the smallest position.
  play(kViewBoards, "<Down><Down>uNET<x0a>");
  EXPECT_EQ(bmarked.size(), 3u);
  EXPECT_NE(line(1).find("/NET/RFC"), std::string::npos) << line(1);
}

TEST_F(Small, NextBoardInReadMode)
{
  readmode = 1;  // boards with unread messages
  dbsetindex(bbase, 4);
  FixtureBase::boardrec("A/DUNRIK/SIZES");
  dbsetindex(bbase, 4);
  do_bseek(true);  // over the separator
  EXPECT_EQ(dbreadnstr(bbase, bb_brettname), "A/NET/RFC");
  do_bseek(false);
  EXPECT_EQ(dbreadnstr(bbase, bb_brettname), "A/DUNRIK/SIZES");
}

}  // namespace
}  // namespace dunrik::test

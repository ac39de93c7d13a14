// The reply tree on generated threads, compared line by line with an
// oracle script that links each message to its last reference (missing
// parents, 300 answers to one message, crossposts, a chain deeper than the
// tree goes); the tree lines with their glyphs, offsets and board names;
// the moves through a thread.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "../msgbase/upcallfakes.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/upcalls.h"
#include "browser/reader.h"
#include "browser/replytree.h"
#include "database/dbtable.h"
#include "browser_fixture.h"
#include "msgbase/marks.h"
#include "msgformat/header.h"
#include "../base/basefakes.h"

namespace dunrik::test {
namespace {

struct Msg {
  std::string id;
  std::string ref;                  // empty: none
  int minutes = 0;                  // after 1 January 2026, 00:00
  std::vector<std::string> boards;  // "/A" ...; more than one: crossposted
  std::string subject = "Thread";
  std::string from = "a@example.org";
};

std::string lower(std::string s)
{
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string eda(int minutes)
{
  std::time_t t = 1767225600 + static_cast<std::time_t>(minutes) * 60;  // 2026-01-01 00:00 UTC
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y%m%d%H%M%S", &tm);
  return b;
}

class ReplyTree : public BrowserFixture {
 protected:
  bool filled() const override { return false; }
  void TearDown() override
  {
    clearreplytree();
    BrowserFixture::TearDown();
  }

  void load(const std::vector<Msg>& msgs)
  {
    std::string b;
    for (const Msg& m : msgs) {
      std::string emp;
      for (const std::string& x : m.boards) emp += (emp.empty() ? "" : ",") + x;
      b += zconnect({emp, m.from, m.subject, eda(m.minutes), m.id, m.ref.empty() ? "" : "BEZ: " + m.ref, "t\r\n"});
    }
    const std::string fn = dir + "/THREAD.ZER";
    std::ofstream(fn, std::ios::binary) << b;
    ASSERT_TRUE(puffereinlesen(fn, "", true, false, false, 0));
    msgs_ = msgs;
  }
  // The MSGS record of id in board ("/A").
  static int32_t rec(const std::string& id, const std::string& board)
  {
    dbseek(bbase, 1, "A" + upper437(board));
    const std::string key = mbrettd('A', bbase);
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1))
      if (dbreadstrn(mbase, mb_msgid) == formmsgid(id) && dbreadstrn(mbase, mb_brett) == key) return dbrecno(mbase);
    return 0;
  }
  // Builds the tree from id in board, as the browser command does.
  void build(const std::string& id, const std::string& board)
  {
    const int32_t r = rec(id, board);
    ASSERT_NE(r, 0) << id;
    dbgo(mbase, r);
    rtstate.kombrett = dbreadstrn(mbase, mb_brett);
    std::string betr = dbreadstrn(mbase, mb_betreff);
    bezbaum(betr);
  }
  // "level id board" per tree line.
  std::string ours()
  {
    std::map<int32_t, std::string> boardname;
    std::string r;
    for (const TReplyTreeItem& it : rtstate.replytreeitems) {
      dbgo(mbase, it.msgpos);
      THeader hd;
      int32_t hds = 0;
      readheader(hd, hds, false);
      dbseek(bbase, 3, dbreadstrn(mbase, mb_brett).substr(1, 4));
      const std::string bn = dbreadstrn(bbase, bb_brettname).substr(1);
      r += std::to_string(it.ebene) + " " + hd.msgid + " " + lower(bn) + "\n";
    }
    return r;
  }
  // The oracle's trees for the pairs of id and board in args.
  std::string oracle(const std::string& args)
  {
    const std::string in = dir + "/oracle.in";
    {
      std::ofstream f(in);
      for (const Msg& m : msgs_)
        for (const std::string& b : m.boards) f << m.id << " " << (m.ref.empty() ? "-" : m.ref) << " " << m.minutes << " " << lower(b) << "\n";
    }
    const std::string cmd = std::string("python3 ") + DUNRIK_SOURCE_DIR + "/tests/browser/replytree_oracle.py " + in + args;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
  }
  std::vector<Msg> msgs_;
};

// A random thread: every message answers one of the earlier ones; dates
// shuffled so that answers are not stored in date order.
std::vector<Msg> randomthread(int n, unsigned seed, const std::string& rootref = "")
{
  std::mt19937 g(seed);
  std::vector<Msg> m;
  for (int i = 0; i < n; ++i) {
    Msg x;
    x.id = "t" + std::to_string(i) + "@example.org";
    x.ref = i == 0 ? rootref : "t" + std::to_string(std::uniform_int_distribution<int>(0, i - 1)(g)) + "@example.org";
    x.minutes = static_cast<int>(std::uniform_int_distribution<int>(0, 100000)(g));
    x.boards = {"/A"};
    m.push_back(x);
  }
  return m;
}

TEST_F(ReplyTree, GeneratedThreadsEqualTheOracle)
{
  std::vector<Msg> all = randomthread(80, 7);
  // A second thread whose root answers a message not in the base; other
  // answers to that missing message stand beside it.
  for (Msg m : randomthread(30, 11, "gone@example.org")) {
    m.id = "m" + m.id;
    if (m.ref.size() > 0 && m.ref[0] == 't') m.ref = "m" + m.ref;
    all.push_back(m);
  }
  all.push_back({"sib@example.org", "gone@example.org", 5, {"/A"}});
  // 300 answers to one message, dates falling: each group of 205 sorted.
  all.push_back({"big@example.org", "", 1, {"/B"}});
  for (int i = 0; i < 300; ++i)
    all.push_back({"b" + std::to_string(i) + "@example.org", "big@example.org", 2000 - i, {"/B"}});
  // Crossposted answers: one lies in /C and /D, one in /D and /E.
  all.push_back({"xroot@example.org", "", 10, {"/C"}});
  all.push_back({"dseed@example.org", "", 10, {"/D"}});  // the boards exist
  all.push_back({"eseed@example.org", "", 10, {"/E"}});
  all.push_back({"x1@example.org", "xroot@example.org", 11, {"/D", "/C"}});
  all.push_back({"x2@example.org", "xroot@example.org", 12, {"/D", "/E"}});
  all.push_back({"x3@example.org", "x2@example.org", 13, {"/C"}});
  load(all);
  ASSERT_GT(dbreccount(bezbase), 0);
  const std::pair<const char*, const char*> opened[] = {
      {"t37@example.org", "/A"}, {"t0@example.org", "/A"},     {"mt17@example.org", "/A"},
      {"b250@example.org", "/B"}, {"xroot@example.org", "/C"}, {"x1@example.org", "/D"},
  };
  std::string got, args;
  for (const auto& [id, board] : opened) {
    build(id, board);
    got += "== " + std::string(id) + "\n" + ours();
    args += std::string(" '") + id + "' " + lower(board);
  }
  EXPECT_EQ(got, oracle(args));
  // The missing parent's answers start on level 1, the big thread is wide.
  build("mt5@example.org", "/A");
  EXPECT_EQ(rtstate.replytreeitems.front().ebene, 1);
  build("big@example.org", "/B");
  EXPECT_EQ(rtstate.replytreeitems.size(), 301u);
}

TEST_F(ReplyTree, DeepChainIsCutWithoutRecursion)
{
  struct Case {
    int depth;
    std::size_t items;
    int32_t width;
  };
  const Case cases[] = {{9, 10, 3}, {12, 13, 2}, {30, 31, 1}, {600, 512, 1}};
  std::vector<Msg> all;
  for (const Case& c : cases)
    for (int i = 0; i <= c.depth; ++i)
      all.push_back({"d" + std::to_string(c.depth) + "-" + std::to_string(i) + "@x.org",
                     i ? "d" + std::to_string(c.depth) + "-" + std::to_string(i - 1) + "@x.org" : "", i, {"/A"}});
  load(all);
  for (const Case& c : cases) {
    // Opened on the deepest message: the climb stops after 512 steps.
    build("d" + std::to_string(c.depth) + "-" + std::to_string(std::min(c.depth, 511)) + "@x.org", "/A");
    EXPECT_EQ(rtstate.replytreeitems.size(), c.items) << c.depth;
    EXPECT_EQ(rtstate.komwidth, c.width) << c.depth;
    EXPECT_EQ(rtstate.replytreeitems.back().ebene, static_cast<int32_t>(c.items) - 1);
  }
}

TEST_F(ReplyTree, LinesGlyphsAndOffsets)
{
  load({{"r@x.org", "", 0, {"/A"}, "Topic", "root@x.org"},
        {"a@x.org", "r@x.org", 1, {"/A"}, "Re: Topic", "anna@x.org"},
        {"a1@x.org", "a@x.org", 2, {"/A"}, "Re: Topic", "bert@x.org"},
        {"a2@x.org", "a@x.org", 3, {"/A"}, "Other", "carl@x.org"},
        {"a11@x.org", "a1@x.org", 4, {"/A"}, "Re: Topic", "dora@x.org"},
        {"b@x.org", "r@x.org", 5, {"/B"}, "Re: Topic", "emil@x.org"},
        {"c@x.org", "r@x.org", 6, {"point@dunrik.test"}, "Re: Topic", "fritz@x.org"}});
  build("a11@x.org", "/A");
  ASSERT_EQ(rtstate.replytreeitems.size(), 7u);
  std::vector<std::string> got;
  for (std::size_t i = 0; i < rtstate.replytreeitems.size(); ++i) {
    dbgo(mbase, rtstate.replytreeitems[i].msgpos);
    got.push_back(baumblatt(0, static_cast<int32_t>(i), dbreadstrn(mbase, mb_absender), dbreadstrn(mbase, mb_betreff)));
  }
  const std::vector<std::string> want = {
      forms("root", 35) + "  Topic",
      "\xc3\xc4\xc4" "anna",
      "\xb3  \xc3\xc4\xc4" "bert",
      "\xb3  \xb3  \xc0\xc4\xc4" "dora",
      forms("\xb3  \xc0\xc4\xc4" "carl", 35) + "  Other",
      forms("\xc3\xc4\xc4" "emil", 35) + "  /B",
      "\xc0\xc4\xc4" "fritz (PM)",
  };
  EXPECT_EQ(got, want);
  // Scrolled by three: the level-3 line loses "│  " and starts with "«".
  dbgo(mbase, rtstate.replytreeitems[3].msgpos);
  EXPECT_EQ(baumblatt(3, 3, "dora@x.org", "Re: Topic"), "\xae\xb3  \xc0\xc4\xc4" "dora");
  EXPECT_EQ(baumblatt(0, 7, "x", "y"), "*** OOPS ***");
  bs.komshowadr = true;
  EXPECT_EQ(baumblatt(0, 3, "dora@x.org", "Re: Topic"), "\xb3  \xb3  \xc0\xc4\xc4" "dora@x.org");
  bs.komshowadr = false;
}

TEST_F(ReplyTree, MovesThroughAThread)
{
  load({{"r@x.org", "", 0, {"/A"}},
        {"a@x.org", "r@x.org", 3, {"/A"}},
        {"b@x.org", "r@x.org", 1, {"/A"}},
        {"c@x.org", "r@x.org", 2, {"/A"}},
        {"lone@x.org", "", 4, {"/A"}}});
  auto at = [](const std::string& id) {
    dbgo(mbase, rec(id, "/A"));
  };
  auto here = [] { return dbreadstrn(mbase, mb_msgid); };
  // Answers of r by date: b (1), c (2), a (3).
  at("c@x.org");
  EXPECT_TRUE(bezseek(true));
  EXPECT_EQ(here(), formmsgid("b@x.org"));
  EXPECT_FALSE(bezseek(true));
  at("c@x.org");
  EXPECT_TRUE(bezseek(false));
  EXPECT_EQ(here(), formmsgid("a@x.org"));
  EXPECT_FALSE(bezseek(false));
  EXPECT_TRUE(bezseekbezug());
  EXPECT_EQ(here(), formmsgid("r@x.org"));
  EXPECT_TRUE(bezseekkommentar());
  EXPECT_EQ(here(), formmsgid("b@x.org"));
  struct Flags {
    const char* id;
    bool l, r, u, d;
  };
  const Flags flags[] = {{"r@x.org", false, false, false, true},
                         {"b@x.org", false, true, true, false},
                         {"c@x.org", true, true, true, false},
                         {"a@x.org", true, false, true, false},
                         {"lone@x.org", false, false, false, false}};
  for (const Flags& f : flags) {
    at(f.id);
    const int32_t r = dbrecno(mbase);
    bool l = false, rt = false, u = false, d = false;
    getkomflags(l, rt, u, d);
    EXPECT_EQ((std::vector<bool>{l, rt, u, d}), (std::vector<bool>{f.l, f.r, f.u, f.d})) << f.id;
    EXPECT_EQ(dbrecno(mbase), r);
  }
}

}  // namespace
}  // namespace dunrik::test

namespace dunrik::test {
namespace {

// The "#" command in the browser on the fixture base: refused without
// answers, with an empty reference index and inside an open tree; shown
// for the RFC question and its two answers.
class ReplyTreeCommand : public BrowserFixture {
 protected:
  void SetUp() override
  {
    BrowserFixture::SetUp();
    installreplytree();
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
  }
  void TearDown() override
  {
    fakescreen().rfehler_ = nullptr;
    resetbrowserhooks();
    browserroutines.reset();
    fakelists().replytree = nullptr;
    fakelists().closereplytree = nullptr;
    BrowserFixture::TearDown();
  }
  std::vector<int> errors;
};

TEST_F(ReplyTreeCommand, RefusedOrShown)
{
  // A talk message has no answers.
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>#"));
  EXPECT_EQ(errors, (std::vector<int>{409}));
  // The question in the RFC board: the tree view with both answers.
  errors.clear();
  EXPECT_FALSE(play(kViewBoards, "<Down><Down><Down><Down><Enter><Home>#"));
  EXPECT_TRUE(errors.empty());
  std::string screen;
  for (int y = 1; y <= screenlines; ++y) screen += row(y) + "\n";
  EXPECT_NE(screen.find("├──answer"), std::string::npos) << screen;
  EXPECT_NE(screen.find("└──answer"), std::string::npos) << screen;
  EXPECT_FALSE(rtstate.komaktiv);
  EXPECT_TRUE(bs.replytree.empty());
  // Inside the tree a second one is refused.
  EXPECT_FALSE(play(kViewBoards, "<Down><Down><Down><Down><Enter><Home>##"));
  EXPECT_EQ(errors, (std::vector<int>{406}));
  errors.clear();
  dbzap(bezbase);
  EXPECT_FALSE(play(kViewBoards, "<Down><Down><Down><Down><Enter><Home>#"));
  EXPECT_EQ(errors, (std::vector<int>{408}));
}

}  // namespace
}  // namespace dunrik::test

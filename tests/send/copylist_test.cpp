// The copy list: the recipient check as a table of typed entries, the sort
// order, the distribution list file (round trips, deleting, an interrupted
// rewrite) and the copy editor on the headless screen.
#include "../msgbase/upcallfakes.h"
#include "msgformat/addresstext.h"
#include "send/copylist.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ui/keyscript.h"
#include "copy_fixture.h"
#include "msgbase/maintenance.h"
#include "msgbase/viewstate.h"
#include "send_fakes.h"
#include "send_fixture.h"
#include "ui/keys.h"
#include "../base/basefakes.h"

namespace dunrik::send {
namespace {

using dunrik::test::chars;
using dunrik::test::operator+;
using test::slurp;
using test::writefile;

class CopyList : public test::CopyTest {};

ccl listof(const std::vector<std::string>& v)
{
  ccl cc;
  for (std::size_t i = 0; i < v.size(); ++i) cc[i + 1] = v[i];
  return cc;
}

std::vector<std::string> entries(const ccl& cc, int n)
{
  return std::vector<std::string>(cc.begin() + 1, cc.begin() + 1 + n);
}

TEST_F(CopyList, RecipientCheck)
{
  addbox("FIDO", 30);
  addpseudo("KW", "Karl@Example.ORG");
  adduser("karl@example.org", "ZBOX");
  adduser(vert_long("[Friends]"), "ZBOX", 1 + 4);
  addboard("/Z-NETZ/TEST", "ZBOX");
  addboard("/DE/COMP/LANG", "ZBOX");
  addboard("/A/B.C", "ZBOX");
  struct Case {
    std::string in;
    bool selverteiler, nobrett;
    bool ok;
    std::string out;
    std::vector<int> errors;
  } const cases[] = {
      {"", false, false, true, "", {}},
      {"  ", false, true, false, "  ", {}},  // a tone only
      {"[friends]", false, false, false, "[friends]", {2250}},
      {"[friends]", true, false, true, "[Friends]", {}},  // stored spelling of the list
      {" karl @ example.org ", false, false, true, "karl@example.org", {}},
      {"KARL@EXAMPLE.ORG", false, false, true, "karl@example.org", {}},
      {"kw", false, false, true, "karl@example.org", {}},  // short name
      {"/z-netz/test", false, false, true, "/Z-NETZ/TEST", {}},
      {"z-netz/test", false, false, true, "/Z-NETZ/TEST", {}},  // "/" prepended
      {"de.comp.lang", false, false, true, "/DE/COMP/LANG", {}},  // every dot a slash
      {"a.b.c", false, false, true, "/A/B.C", {}},                // only the first dot
      {"+FIDO:/ANY/THING", false, false, true, "+FIDO:/ANY/THING", {}},
      {"/z-netz/test", false, true, false, "/z-netz/test", {2251}},
      {"bad@", false, false, false, "bad@", {2251}},  // the syntax test refuses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.in + "\"");
    errors.clear();
    errsounds = 0;
    sel_verteiler = c.selverteiler;
    ccstate.ccte_nobrett = c.nobrett;
    std::string s = c.in;
    EXPECT_EQ(cc_testempf(s), c.ok);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(errsounds, c.in == "  " ? 1 : 0);
  }
}

TEST_F(CopyList, UnknownRecipientsAreCreatedOnRequest)
{
  bool saved = true;
  test::FakeSendLists lists;
  lists.onmodiuser = [&](bool) { return saved; };
  ScopedSeam<SendLists> scoped(sendlists, lists);
  struct Case {
    std::string in;
    taste key;
    bool autocreate, saved, ok, exists;
  } const cases[] = {
      {"new@example.org", keycr, true, true, true, true},
      {"kept@example.org", keycr, false, true, true, true},    // user editor saved
      {"dropped@example.org", keycr, false, false, false, false},  // left without saving
      {"declined@example.org", taste("n"), true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    aufbau = false;
    ccstate._userautocreate = c.autocreate;
    saved = c.saved;
    play({c.key});
    std::string s = c.in;
    EXPECT_EQ(cc_testempf(s), c.ok);
    EXPECT_EQ(userexists(c.in), c.exists);
    EXPECT_EQ(aufbau, c.key == keycr);
  }
  // The question cuts a long name to 33 characters.
  std::string s = std::string(30, 'x') + "@example.org";
  play({taste("n")}, [&] {
    if (rowof("Unknown user") == 0) return;
    EXPECT_NE(row(rowof("Unknown user")).find("Unknown user: " + s.substr(0, 33) + ".. - create?"), std::string::npos)
        << row(rowof("Unknown user"));
  });
  cc_testempf(s);
  // A board is created on the default server.
  play({keycr});
  s = "new/board";
  EXPECT_TRUE(cc_testempf(s));
  dbseek(bbase, 1, "A/NEW/BOARD");
  ASSERT_TRUE(dbfound());
  EXPECT_EQ(dbreadstr(bbase, "pollbox"), "ZBOX");
}

TEST_F(CopyList, OnlyZConnectServersCompleteTheDomain)
{
  ntused.fill(0);
  std::string s = "karl@box";
  play({taste("n")});
  cc_testempf(s);
  EXPECT_EQ(s, "karl@box.ZER");
  sel_verteiler = true;
  play({taste("n")});
  s = "[x]";
  cc_testempf(s);
  EXPECT_EQ(s, "[x]");  // list names are exempt (and turned back on refusal)
}

TEST_F(CopyList, TheNetTypeHintShowsOncePerEditorSession)
{
  addbox("FIDO", 30);
  adduser("node@fido", "FIDO");
  std::vector<std::string> hints;
  fakescreen().hinweis_ = [&](const std::string& t) { hints.push_back(t); };
  sendstate.forcebox = "ZBOX";
  ccstate.cc_nt = 2;
  std::string s = "node@fido";
  EXPECT_TRUE(cc_testempf(s));  // outside an editor session: nothing
  EXPECT_TRUE(hints.empty());
  ccstate.hinweisgegeben = false;  // an editor opens
  for (int i = 0; i < 2; ++i) {
    s = "node@fido";
    EXPECT_TRUE(cc_testempf(s));  // the hint never changes the answer
  }
  ASSERT_EQ(hints.size(), 1u);
  sendstate.forcebox.clear();  // without a forced server no hint at all
  ccstate.hinweisgegeben = false;
  EXPECT_TRUE(cc_testempf(s));
  EXPECT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0], getres(623));
}

TEST_F(CopyList, SortOrder)
{
  struct Case {
    bool pm;
    std::vector<std::string> in, out;
  } const cases[] = {
      {false, {"b@x", "/Z", "+BOX:/A", "a@x"}, {"/Z", "a@x", "b@x", "+BOX:/A"}},
      {true, {"b@x", "/Z", "+BOX:/A", "a@x"}, {"/Z", "a@x", "b@x", "+BOX:/A"}},
      {true, {"a@x", "/Z"}, {"/Z", "a@x"}},  // boards first although greater
      {false, {"a@x", "/Z"}, {"/Z", "a@x"}},
      {false, {"B@x", "a@x", "A@x"}, {"a@x", "A@x", "B@x"}},  // case ignored, order kept
      {true, {"[L]", "/a", "z@z"}, {"/a", "z@z", "[L]"}},
      {false, {"/Z", "-x@y"}, {"-x@y", "/Z"}},
      {true, {"-x@y", "/Z"}, {"/Z", "-x@y"}},  // boards first only in private mail
  };
  for (const Case& c : cases) {
    ccstate.pm = c.pm;
    ccl cc = listof(c.in);
    sortccs(cc, static_cast<int>(c.in.size()));
    EXPECT_EQ(entries(cc, static_cast<int>(c.in.size())), c.out);
  }
}

TEST_F(CopyList, DistributionListsRoundTripByteForByte)
{
  const std::string file =
      "[Friends]\r\nkarl@example.org\r\n/Z-NETZ/TEST\r\n\r\n"
      "[work]\r\nboss@corp.example\r\n\r\n"
      "[Empty]\r\n\r\n";
  writefile(verteil(), file);
  for (const std::string name : {"[friends]", "[WORK]", "[empty]"}) {
    ccl cc;
    const int n = read_verteiler(name, cc);
    ASSERT_TRUE(write_verteiler(name == "[friends]" ? "[Friends]" : name == "[WORK]" ? "[work]" : "[Empty]", cc, n));
  }
  EXPECT_EQ(slurp(verteil()), file);  // each list moved to the end, in the same order

  ccl cc;
  EXPECT_EQ(read_verteiler("[Friends]", cc), 2);
  EXPECT_EQ(entries(cc, 3), (std::vector<std::string>{"karl@example.org", "/Z-NETZ/TEST", ""}));
  EXPECT_EQ(read_verteiler("[none]", cc), 0);
  EXPECT_EQ(cc[1], "");
}

TEST_F(CopyList, ReadingAndDeleting)
{
  struct Case {
    std::string file, name;
    int count;               // members read
    std::string afterdelete;
  } const cases[] = {
      {"", "[a]", 0, ""},
      {"[a]\r\nx@y\r\n  \r\ny@z\r\n[b]\r\nb@b\r\n", "[A]", 2, "[b]\r\nb@b\r\n"},  // blank lines skipped
      {"[a]\r\nx@y\r\n\r\n[b]\r\nb@b\r\n\r\n", "[b]", 1, "[a]\r\nx@y\r\n\r\n"},  // no empty line left behind
      {"[a]\r\n", "[a]", 0, ""},                                                   // a header as last line
      {"[a]\nx@y\n\n", "[a]", 1, ""},                                              // LF line ends read too
      {"[a]\r\n" + std::string(100, 'm') + "\r\n\r\n", "[a]", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove(verteil());
    if (!c.file.empty()) writefile(verteil(), c.file);
    ccl cc;
    cc[5] = "stale";
    EXPECT_EQ(read_verteiler(c.name, cc), c.count);
    EXPECT_EQ(cc[5], "");
    for (int i = 1; i <= c.count; ++i) EXPECT_LE(cc[i].size(), 79u);
    EXPECT_TRUE(del_verteiler(c.name));
    EXPECT_EQ(slurp(verteil()), c.afterdelete);  // a missing file becomes an empty one
  }
}

// The rewrite goes through a temporary file: when writing it fails (here:
// the file size limit), the old lists stay whole.
TEST_F(CopyList, AFailedRewriteKeepsEveryList)
{
  const std::string file = "[a]\r\nx@y\r\n\r\n[b]\r\ny@z\r\n\r\n";
  writefile(verteil(), file);
  ccl cc;
  for (int i = 1; i <= 40; ++i) cc[i] = "member" + std::to_string(i) + "@example.org";
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ign, &old);
  rlimit lim{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  lim = saved;
  lim.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &lim);
  const bool ok = write_verteiler("[a]", cc, 40);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(slurp(verteil()), file);
  EXPECT_EQ(errors, std::vector<int>{2252});
}

TEST_F(CopyList, MovingAndResettingTheComposersList)
{
  struct Case {
    int sidx, didx, cnt;
    std::vector<std::string> out;
  } const cases[] = {
      {1, 3, 3, {"a", "b", "a", "b", "c", "f"}},  // overlapping upwards: copied backwards
      {3, 1, 3, {"c", "d", "e", "d", "e", "f"}},  // overlapping downwards
      {2, 2, 4, {"a", "b", "c", "d", "e", "f"}},
      {5, 1, 2, {"e", "f", "c", "d", "e", "f"}},
  };
  for (const Case& c : cases) {
    sendstate.cc = listof({"a", "b", "c", "d", "e", "f"});
    cc_move(c.sidx, c.didx, c.cnt);
    EXPECT_EQ(entries(sendstate.cc, 6), c.out);
  }
  sendstate.cc[126] = "last";
  cc_move(100, 120, 50);  // cut at the end of the list
  EXPECT_EQ(sendstate.cc[126], "");
  sendstate.cc_anz = 6;
  cc_reset();
  EXPECT_EQ(sendstate.cc_anz, 6);
  for (const auto& e : sendstate.cc) EXPECT_EQ(e, "");
}

TEST_F(CopyList, ExpandingDistributionLists)
{
  writefile(verteil(), "[Friends]\r\nx@y.de\r\n  \r\n/Z/T\r\n\r\n[none]\r\n\r\n[big]\r\n" +
                           [] {
                             std::string m;
                             for (int i = 1; i <= 10; ++i) m += "m" + std::to_string(i) + "@b.de\r\n";
                             return m;
                           }());
  std::vector<std::string> hundred20;
  for (int i = 1; i <= 120; ++i) hundred20.push_back("u" + std::to_string(i) + "@a.de");
  std::vector<std::string> h20big = hundred20, h20out = hundred20;
  h20big.push_back("[big]");
  // Members are read until the count reaches 125; the last one read takes
  // the name's place.
  for (const char* m : {"m4@b.de", "m1@b.de", "m2@b.de", "m3@b.de"}) h20out.push_back(m);
  // The members without room are named before anything is sent.
  std::vector<std::string> told;
  fakescreen().fehler_ = [&told](const std::string& t) { told.push_back(t); };
  struct Case {
    std::string name;
    std::vector<std::string> in, out;
    std::string told;  // the box naming the members left out
  } const cases[] = {
      {"members replace the name", {"a@a.de", "[FRIENDS]", "b@b.de"}, {"a@a.de", "/Z/T", "b@b.de", "x@y.de"}, ""},
      {"an empty list removes the name", {"[none]", "a@a.de"}, {"a@a.de"}, ""},
      {"an unknown list stays", {"[gone]", "a@a.de"}, {"[gone]", "a@a.de"}, ""},
      {"two lists", {"[none]", "[friends]"}, {"/Z/T", "x@y.de"}, ""},
      {"at most 125 entries", h20big, h20out, "6 members %: m5@b.de, m6@b.de, m7@b.de, m8@b.de, m9@b.de, m10@b.de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    ccl cc = listof(c.in);
    std::int32_t n = static_cast<std::int32_t>(c.in.size());
    expandverteiler(cc, n);
    EXPECT_EQ(entries(cc, n), c.out);
    if (c.told.empty()) {
      EXPECT_TRUE(told.empty());
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_TRUE(told[0].starts_with(c.told.substr(0, c.told.find('%')))) << told[0];
      EXPECT_TRUE(told[0].ends_with(c.told.substr(c.told.find('%') + 1))) << told[0];
    }
  }
}

// The editor on the headless screen: keys in, the screen and the list out.
TEST_F(CopyList, TheCopyEditor)
{
  addpseudo("KW", "karl@example.org");
  adduser("karl@example.org", "ZBOX");
  adduser("b@u.de", "ZBOX");
  adduser(vert_long("[friends]"), "ZBOX", 1 + 4);
  writefile(verteil(), "[Friends]\r\nx@y.de\r\n/Z/T\r\n\r\n[other]\r\nno@no.de\r\n\r\n");
  sel_verteiler = true;
  struct Case {
    std::vector<taste> keys;
    bool brk;
    std::vector<std::string> out;
  } const cases[] = {
      {std::vector<taste>{keydown} + chars("[friends]") + std::vector<taste>{keycr} + chars("kw") +
           std::vector<taste>{keycr, keycr},
       false,
       {"/Z/T", "b@u.de", "karl@example.org", "x@y.de"}},  // list expanded, short name replaced, sorted
      // Esc on the changed list asks first: yes.
      {std::vector<taste>{keydown} + chars("kw") + std::vector<taste>{keyesc} + chars("y"), true, {"b@u.de"}},
      {std::vector<taste>{keyhome} + std::vector<taste>(7, keydel) + std::vector<taste>{keycr}, false, {}},
      {std::vector<taste>{keydown, taste("\0\x3c", 2), keycr, keycr}, false, {"b@u.de", "karl@example.org"}},  // F2
  };
  std::vector<int> offered, modes;
  fakedialogs().choose = [&](const std::string&, const std::string&, int def) {
    offered.push_back(def);
    return 2;  // a user
  };
  fakelists().select = [&](int mode) {
    modes.push_back(mode);
    dbseek(ubase, 1, "KARL@EXAMPLE.ORG");
    return dbfound();
  };
  for (const Case& c : cases) {
    ccl cc = listof({"b@u.de"});
    std::int32_t n = 1;
    bool brk = false;
    std::vector<std::string> first;
    play(c.keys, [&] {
      if (!first.empty()) return;
      for (int y = 1; y <= 25; ++y) first.push_back(row(y));
    });
    edit_cc(cc, n, brk);
    EXPECT_EQ(brk, c.brk);
    EXPECT_EQ(entries(cc, n), c.out);
    EXPECT_EQ(n, static_cast<std::int32_t>(c.out.size()));
    EXPECT_TRUE(ccstate.hinweisgegeben);
    const auto at = [&](const std::string& t) {
      for (int y = 0; y < static_cast<int>(first.size()); ++y)
        if (first[y].find(t) != std::string::npos) return y + 1;
      return 0;
    };
    ASSERT_GT(at(" Copies "), 0);
    const int r1 = at("  1. b@u.de");
    ASSERT_EQ(r1, at(" Copies ") + 2);   // the first field two rows below the top border
    EXPECT_GT(at("  2."), r1);
    EXPECT_EQ(at(" [F2] "), r1 + 7);     // in the bottom border of six rows
  }
  EXPECT_EQ(offered, std::vector<int>{2});  // the user list preselected
  EXPECT_EQ(modes, std::vector<int>{131});
}

// A list longer than the editor's 126 fields: the editor says so, and
// the members behind them are written back as they were.
TEST_F(CopyList, EditingALongDistributionListKeepsItsLastMembers)
{
  std::string file = "[long]\r\n";
  for (int i = 1; i <= 130; ++i) {
    file += "m" + std::to_string(i) + "@b.de\r\n";
    adduser("m" + std::to_string(i) + "@b.de", "ZBOX");
  }
  writefile(verteil(), file + "\r\n");
  std::vector<std::string> told;
  fakescreen().hinweis_ = [&told](const std::string& t) { told.push_back(t); };
  play({taste("\n", 1)});  // Ctrl-Enter
  bool brk = false;
  EXPECT_EQ(edit_verteiler("[long]", brk), 130);
  EXPECT_FALSE(brk);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("126"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find(" 4 "), std::string::npos) << told[0];
  const std::vector<std::string> all = verteiler_members("[long]");
  ASSERT_EQ(all.size(), 130u);
  for (int i = 127; i <= 130; ++i)
    EXPECT_NE(std::find(all.begin(), all.end(), "m" + std::to_string(i) + "@b.de"), all.end()) << i;
}

// A member longer than an entry is cut in the editor: the line is named,
// and the old file is kept as VERTEIL.BAK when the list is written.
TEST_F(CopyList, ALongMemberLineIsNamedAndTheOldListKept)
{
  const std::string member = std::string(60, 'a') + "@" + std::string(30, 'b') + ".de";
  adduser(member.substr(0, ccmaxlen), "ZBOX");
  const std::string file = "[x]\r\n" + member + "\r\n\r\n";
  writefile(verteil(), file);
  std::vector<std::string> told;
  fakescreen().fehler_ = [&told](const std::string& t) { told.push_back(t); };
  play({taste("\n", 1)});  // Ctrl-Enter
  bool brk = false;
  EXPECT_EQ(edit_verteiler("[x]", brk), 1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(" 2 "), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("VERTEIL.BAK"), std::string::npos) << told[0];
  EXPECT_EQ(slurp(dir + "/VERTEIL.BAK"), file);
}

TEST_F(CopyList, EditingADistributionList)
{
  adduser("b@u.de", "ZBOX");
  adduser("x@y.de", "ZBOX");
  const std::string file = "[Friends]\r\nx@y.de\r\n\r\n[other]\r\no@o.de\r\n\r\n";
  struct Case {
    std::vector<taste> keys;
    bool brk;
    std::int16_t count;
    std::string after;
  } const cases[] = {
      {std::vector<taste>{keydown} + chars("b@u.de") + std::vector<taste>{keycr, keycr}, false, 2,
       "[other]\r\no@o.de\r\n\r\n[friends]\r\nb@u.de\r\nx@y.de\r\n\r\n"},
      {std::vector<taste>{keydown} + chars("b@u.de") + std::vector<taste>{keyesc} + chars("y"), true, 1, file},
  };
  for (const Case& c : cases) {
    writefile(verteil(), file);
    play(c.keys);
    bool brk = false;
    EXPECT_EQ(edit_verteiler("[friends]", brk), c.count);
    EXPECT_EQ(brk, c.brk);
    EXPECT_EQ(slurp(verteil()), c.after);
  }
}

}  // namespace
}  // namespace dunrik::send

// The reference search: what the first lines of a text quote, and the
// search through the reference table, by a quoted id (also one whose
// domain begins lower-case), by a quoted address and by subject.
#include <fstream>

#include "base/upcalls.h"
#include "browser/refsearch.h"
#include "browser_fixture.h"
#include "msgbase/marks.h"
#include "../base/basefakes.h"

namespace dunrik::test {
namespace {

TEST(QuotedRefs, AddressesAndIdsInTheFirstLines)
{
  struct Case {
    std::string text;
    bool autozer;
    std::string user, ref;
  };
  const Case cases[] = {
      {"In <1234@BOX.ZER> you wrote:\r\n", false, "", "1234@BOX"},
      {"In <abc.12@host.example.org>, you wrote:\r\n", false, "", "abc.12@host.example.org"},
      {"Hans wrote (hans@mailbox.example):\r\n", false, "HANS@MAILBOX.EXAMPLE", ""},
      {"hans@box.zer schrieb\r\n", true, "HANS@BOX.ZER", ""},
      {"hans@box.zer schrieb\r\n", false, "HANS@BOX", ""},
      {"> quoted@example.org\r\nFrom: x@example.org\r\nMessage from y@example.org\r\n", false, "", ""},
      {"a@b c@d\r\n", false, "", ""},  // too short
      {"--\r\nlate@example.org\r\n", false, "", ""},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\neight@example.org\r\n", false, "", ""},
      {"ann@example.org asked in <q9@News.example>\r\n", false, "", "q9@News.example"},
  };
  for (const Case& c : cases) {
    const QuotedRef q = get_username(c.text, c.autozer);
    EXPECT_EQ(q.user, c.user) << c.text;
    EXPECT_EQ(q.ref, c.ref) << c.text;
  }
}

class RefSearch : public BrowserFixture {
 protected:
  bool filled() const override { return false; }
  void load(const std::vector<FixtureMsg>& msgs)
  {
    std::string b;
    for (const FixtureMsg& m : msgs) b += zconnect(m);
    const std::string fn = dir + "/REF.ZER";
    std::ofstream(fn, std::ios::binary) << b;
    ASSERT_TRUE(puffereinlesen(fn, "", true, false, false, 0));
  }
  // MSGS on index 1, on the message from sender.
  static void from(const std::string& sender)
  {
    int32_t r = 0;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1))
      if (dbreadstrn(mbase, mb_absender) == sender) r = dbrecno(mbase);
    dbsetindex(mbase, 1);
    dbgo(mbase, r);
  }
  std::vector<std::string> search(const std::string& subject, bool& brk)
  {
    dbsetindex(mbase, 1);
    dbgo(mbase, FixtureBase::msgrec(subject));
    bezuege_suchen(brk);
    std::vector<std::string> r;
    for (const markrec& m : marked) {
      dbgo(mbase, m.recno);
      r.push_back(dbreadstrn(mbase, mb_absender));
    }
    std::sort(r.begin(), r.end());
    return r;
  }
};

TEST_F(RefSearch, ByReferenceQuoteAndSubject)
{
  const std::string t = "20261201";
  load({{"/A", "root@x.org", "Topic", t + "100000", "root@x.org", "", "r\r\n"},
        {"/A", "one@x.org", "Re: Topic", t + "100100", "", "", "x\r\n"},
        {"/A", "two@x.org", "Re: Topic", t + "100200", "", "", "x\r\n"},
        {"/A", "three@x.org", "Re^2: Topic", t + "100300", "", "", "x\r\n"},
        {"/A", "lower@x.org", "Other", t + "100400", "abc@host.example.org", "", "x\r\n"},
        {"/A", "quoter@x.org", "Re: Something", t + "100500", "", "", "In <abc@host.example.org> you wrote\r\n"},
        {"/A", "addr@x.org", "Re^2: Topic", t + "100600", "", "", "two@x.org wrote:\r\n"},
        {"/A", "chain@x.org", "Re: Topic", t + "100700", "c@x.org", "BEZ: root@x.org", "x\r\n"},
        {"/B", "elsewhere@x.org", "Re: Topic", t + "100800", "", "", "x\r\n"}});
  bool brk = false;
  // Without reference or quote: older messages of the board by subject,
  // with one reply fewer.
  EXPECT_EQ(search("Re: Topic", brk), (std::vector<std::string>{"root@x.org"}));
  EXPECT_EQ(search("Re^2: Topic", brk), (std::vector<std::string>{"one@x.org", "two@x.org"}));
  EXPECT_EQ(search("Re: Something", brk), (std::vector<std::string>{"lower@x.org"}));
  EXPECT_EQ(search("Other", brk), (std::vector<std::string>{}));
  EXPECT_FALSE(brk);
  // The quoted address: only that sender, the first hit.
  from("addr@x.org");
  bezuege_suchen(brk);
  ASSERT_EQ(marked.size(), 1u);
  dbgo(mbase, marked[0].recno);
  EXPECT_EQ(dbreadstrn(mbase, mb_absender), "two@x.org");
  // The reference table.
  from("chain@x.org");
  bezuege_suchen(brk);
  ASSERT_EQ(marked.size(), 1u);
  dbgo(mbase, marked[0].recno);
  EXPECT_EQ(dbreadstrn(mbase, mb_absender), "root@x.org");
  // Esc breaks the subject search off.
  fakescreen().dw_testbrk_ = [](bool& b) { b = true; };
  EXPECT_TRUE(search("Re^2: Topic", brk).empty());
  EXPECT_TRUE(brk);
  fakescreen().dw_testbrk_ = nullptr;
}

}  // namespace
}  // namespace dunrik::test

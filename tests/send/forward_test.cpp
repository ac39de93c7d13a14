// Forwarding, quoting to another target and sending a stored message again
// (parked messages included), on a scratch base with the target choice
// scripted.
#include <gtest/gtest.h>

#include "app/language.h"
#include "base/resource.h"
#include "base/settings.h"
#include "msgbase/marks.h"
#include "send/deferred.h"
#include "send/forward.h"
#include "unsent_fixture.h"

namespace dunrik::send::test {
namespace {

// Runs weiterleit() through forwarding, quoting, sending under the original sender and sending
// again, and judges each run by what it appends to the buffer ZBOX.PP. The fixture puts hooks in
// place of the interactive steps, and these read plain members, so a test plays the user by
// setting answer, kind and pickname beforehand. The tests that send share one order: store a
// message, count the buffer's entries, make the message the current record of mbase, call
// weiterleit(), then look at the entries past that count. The last test covers the recipient check
// testmausempf() alone.
class Forward : public UnsentTest {
 protected:
  void SetUp() override
  {
    UnsentTest::SetUp();
    rehochn = false;
    adduser("otto@example.net", "ZBOX");
    adduser("anna@example.org", "ZBOX");
    // Text and default of the question are ignored. Counting the calls lets a test prove that
    // several marked messages raise just one question.
    routines.onask = [this](const std::string&, bool) {
      ++questions;
      return answer;
    };
    routines.ontarget = [this] {
      ++targets;
      return kind;
    };
    // The hook returns only whether the name was found; the pick itself is the record dbseek
    // leaves current. Mode 131 looks in the user base, other modes in the board base, where the
    // key carries a leading "A": "/Z/ZIEL" is sought as "A/Z/ZIEL".
    selects.onselect = [this](int mode) {
      if (mode == 131) {
        dbseek(ubase, 1, upper437(pickname));
        return dbfound();
      }
      dbseek(bbase, 1, upper437("A" + pickname));
      return dbfound();
    };
    mblists.set(&selects);
    // Stands for the typed-in target (kind 3). The subject passed in stays untouched while
    // directsubject is empty, so a "Re: " found in the new entry comes from the code under test
    // and not from this hook.
    lists.onreaddirect = [this](std::string& empf, std::string& betr, std::string& box) {
      empf = pickname;
      if (!directsubject.empty()) betr = directsubject;
      box = "";
      return true;
    };
  }
  // The messages of ZBOX.PP after the first n.
  std::vector<BufferMsg> newentries(std::size_t n)
  {
    // The start is clamped to the size, so a buffer that has become shorter gives an empty result
    // instead of an iterator past the end: with 2 entries and n = 5 the range starts at 2, which
    // is the end.
    auto all = readbuffer(buffer("ZBOX.PP"));
    return std::vector<BufferMsg>(all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
  }

  void TearDown() override
  {
    // The registered pointer refers to a member of this fixture, so it has to be withdrawn before
    // the object goes away.
    mblists.reset();
    UnsentTest::TearDown();
  }
  FakeSelectLists selects;
  int questions = 0, targets = 0;
  int answer = 1;  // mark question: 1 yes, 0 no, -1 Esc
  int kind = 2;    // target: 1 board, 2 user, 3 typed in
  std::string pickname = "anna@example.org";
  std::string directsubject;
};

TEST_F(Forward, TheFourWaysToANewTarget)
{
  addboardin("/Z/ZIEL", "ZBOX");
  struct Case {
    const char* name;
    std::uint8_t typ;
    int kind;
    std::string pick;
    std::string emp;      // recipient of the new entry
    std::string bet;      // its subject
    std::string bodyhas;  // a piece of its text
    bool wab;             // sent under the original sender
  };
  const Case cases[] = {
      {"forward to a user", wlForward, 2, "anna@example.org", "ANNA@EXAMPLE.ORG", "Hello", "hello text", false},
      {"forward with the editor to a board", wlForwardEdit, 1, "/Z/ZIEL", "/Z/ZIEL", "Hello", "hello text", false},
      {"quote to a typed-in user gets a reply subject", wlQuoteTo, 3, "anna@example.org", "ANNA@EXAMPLE.ORG",
       "Re: Hello", "hello text", false},
      {"forward as original", wlOriginal, 2, "anna@example.org", "ANNA@EXAMPLE.ORG", "Hello", "hello text", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t rec = send("otto@example.net", "Hello", "hello text\r\n");
    // Counted after the message is stored, so that anything send() itself writes to the buffer is
    // not taken for the result.
    const std::size_t before = readbuffer(buffer("ZBOX.PP")).size();
    kind = c.kind;
    pickname = c.pick;
    // weiterleit() is given no record number; it works on the current record of mbase.
    dbgo(mbase, rec);
    errors.clear();
    // True does not mean that something was sent: a refused call returns true as well, as
    // RefusedOutsideAMessageList shows. Hence the separate checks of errors and new entries.
    ASSERT_TRUE(weiterleit(c.typ, false));
    EXPECT_TRUE(errors.empty());
    const auto got = newentries(before);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(upper437(got[0].get("EMP")), c.emp);
    EXPECT_EQ(got[0].get("BET"), c.bet);
    EXPECT_NE(got[0].body.find(c.bodyhas), std::string::npos) << got[0].body;
    EXPECT_EQ(!got[0].get("WAB").empty(), c.wab);
    // The original stays as it was.
    EXPECT_EQ(dbdeleted(mbase, rec), false);
    consistent();
  }
}

TEST_F(Forward, MarkedMessagesShareOneTarget)
{
  struct Case {
    const char* name;
    int answer;
    std::size_t sent;
    int targets;
  };
  const Case cases[] = {{"all three", 1, 3, 1}, {"only the current one", 0, 1, 1}, {"Esc: nothing", -1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The marks outlive each run, as the end of the loop checks, so those of the previous case
    // must go first.
    marked.clear();
    const int32_t a = send("otto@example.net", "First", "1\r\n");
    const int32_t b = send("otto@example.net", "Second", "2\r\n");
    const int32_t d = send("otto@example.net", "Third", "3\r\n");
    // Marked as third, first, second, which is neither ascending nor descending by record. Marks
    // left sorted after the run would therefore show up in the final comparison.
    for (int32_t r : {d, a, b}) {
      dbgo(mbase, r);
      msgaddmark();
    }
    const std::vector<markrec> order = marked;
    marksorted = false;
    const std::size_t before = readbuffer(buffer("ZBOX.PP")).size();
    questions = targets = 0;
    answer = c.answer;
    // The current message is the middle one, so the answer "no" must send "Second" and neither the
    // first nor the last mark.
    dbgo(mbase, b);
    ASSERT_TRUE(weiterleit(wlForward, false));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(targets, c.targets);
    const auto got = newentries(before);
    ASSERT_EQ(got.size(), c.sent);
    // A set shows that the entries are different messages: one message sent three times would give
    // three entries but a single subject.
    std::set<std::string> subjects;
    for (const auto& m : got) {
      subjects.insert(m.get("BET"));
      EXPECT_EQ(upper437(m.get("EMP")), "ANNA@EXAMPLE.ORG");
    }
    EXPECT_EQ(subjects.size(), c.sent);
    if (c.sent == 1) {
      EXPECT_EQ(got[0].get("BET"), "Second");
    }
    // The marks are back in their order.
    ASSERT_EQ(marked.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(marked[i].recno, order[i].recno);
    consistent();
  }
  marked.clear();
}

TEST_F(Forward, SendingAgain)
{
  // The hex escape ends at "U", which is no hex digit, so \xAF is a single byte.
  unvbrett = "$/\xAFUnversandt";
  addboardin("/Z/BRETT", "ZBOX");
  struct Case {
    const char* name;
    std::function<int32_t()> make;  // the stored message
    std::vector<int> errors;
    std::set<std::string> emp;      // recipients of the new entry (none: nothing sent)
    std::string body;
    bool parkedgone;                // the stored row is due for deletion
  };
  // A parked message: its recipients in label lines in front of the text.
  auto parked = [this](const std::string& lines) {
    // The inner function runs only when the loop calls make(), after the argument of parked() is
    // gone, so it keeps its own copy of the lines.
    return [this, lines] {
      // The board is created by the first parked case and found again by the later ones. Its name
      // already starts with "$", so the key gets no "A" in front.
      dbseek(bbase, 1, upper437(unvbrett));
      if (!dbfound()) {
        dbappend(bbase);
        dbwritestr(bbase, "brettname", unvbrett);
        dbwritestr(bbase, "pollbox", "ZBOX");
      }
      SendRequest a = args(false, text("p.txt", lines + "parked body\r\n"), unvbrett, "Parked");
      a.internbox = "ZBOX";
      a.sendflags = 1;
      EXPECT_TRUE(dosend(a));
      // The message just stored is taken to be the last physical record.
      return dbphysrecs(mbase);
    };
  };
  // Label lines and the blank line after them must not reach the recipients, so the expected body
  // is the bare "parked body". Where an error is expected, nothing is sent and the stored row must
  // not become due for deletion; the empty body is then never compared.
  const Case cases[] = {
      {"a private mail goes to its recipient again", [this] { return send("otto@example.net", "PM", "pm\r\n"); }, {},
       {"OTTO@EXAMPLE.NET"}, "pm\r\n", false},
      {"a board message to its board", [this] { return send("/Z/BRETT", "Board", "board\r\n"); }, {}, {"/Z/BRETT"},
       "board\r\n", false},
      {"a parked message with three label lines",
       parked(parkline("otto@example.net") + "\r\n" + parkline("anna@example.org") + "\r\n" + parkline("/Z/BRETT") +
              "\r\n\r\n"),
       {}, {"OTTO@EXAMPLE.NET", "ANNA@EXAMPLE.ORG", "/Z/BRETT"}, "parked body\r\n", true},
      {"a parked message with one label line", parked(parkline("anna@example.org") + "\r\n\r\n"), {},
       {"ANNA@EXAMPLE.ORG"}, "parked body\r\n", true},
      {"an internal message without label lines", parked(""), {625}, {}, "", false},
      {"a label line with a too short recipient", parked(getres(600) + " ab\r\n\r\n"), {626}, {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t rec = c.make();
    // Taken after make(), which stores a message of its own.
    const std::size_t before = readbuffer(buffer("ZBOX.PP")).size();
    dbgo(mbase, rec);
    errors.clear();
    ASSERT_TRUE(weiterleit(wlResend, false));
    EXPECT_EQ(errors, c.errors);
    // The recipients may be spread over several entries (copy groups).
    std::set<std::string> emp;
    for (const auto& m : newentries(before)) {
      // One entry can carry several EMP lines, so all of them are collected. The set makes the
      // check independent of how recipients are grouped and in what order.
      for (const auto& e : m.all("EMP")) emp.insert(upper437(e));
      EXPECT_EQ(m.body, c.body);
    }
    EXPECT_EQ(emp, c.emp);
    // Checked in both directions: a parked message is given up once it has been sent, while
    // ordinary messages and failed attempts keep their row.
    EXPECT_EQ(halte(rec) == 2, c.parkedgone);
    consistent();
  }
}

TEST_F(Forward, RefusedOutsideAMessageList)
{
  const int32_t rec = send("otto@example.net", "X", "x\r\n");
  dbgo(mbase, rec);
  aktdispmode = 0;
  const std::size_t before = readbuffer(buffer("ZBOX.PP")).size();
  // These three are refused with an error yet return true; the types 0 and 8 below return false.
  EXPECT_TRUE(weiterleit(wlForward, false));
  EXPECT_TRUE(weiterleit(wlArchiv, false));
  EXPECT_TRUE(weiterleit(wlArchivPM, false));
  EXPECT_EQ(errors, (std::vector<int>{631, 631, 631}));
  EXPECT_FALSE(weiterleit(0, false));
  EXPECT_FALSE(weiterleit(8, false));
  EXPECT_EQ(readbuffer(buffer("ZBOX.PP")).size(), before);
}

TEST_F(Forward, TextsGetTheTemplateBinariesGoAsTheyAre)
{
  text("WEITER.DWS", "Passed on to you:\r\n");
  adduser("fido@2:240/7", "2:240/1");
  // The length is needed because of the zero byte, at which the string would otherwise end after 2
  // bytes. It is 4 escaped bytes plus the 7 characters of " binary", 11 in all.
  const std::string data("\x01\x02\x00\xff binary", 11);
  SendRequest a = args(true, text("bin.dat", data), "otto@example.net", "Data");
  a.binary = true;
  ASSERT_TRUE(dosend(a));
  // Read before the next send(), which makes another record the last one.
  const int32_t bin = dbphysrecs(mbase);
  dbgo(mbase, bin);
  ASSERT_EQ(dbreadintn(mbase, mb_typ), 'B');
  const int32_t txt = send("otto@example.net", "Words", "plain words\r\n");
  struct Case {
    const char* name;
    int32_t rec;
    std::string to;
    std::vector<int> errors;
    std::string body;  // of the new entry; empty: none
    std::string typ;
  };
  const Case cases[] = {
      {"a text under the template", txt, "anna@example.org", {}, "Passed on to you:\r\nplain words\r\n", ""},
      {"a binary as it is", bin, "anna@example.org", {}, data, "BIN"},
      {"a binary to a net without binaries", bin, "fido@2:240/7", {636}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = readbuffer(buffer("ZBOX.PP")).size();
    pickname = c.to;
    dbgo(mbase, c.rec);
    errors.clear();
    ASSERT_TRUE(weiterleit(wlForward, false));
    EXPECT_EQ(errors, c.errors);
    const auto got = newentries(before);
    // An empty expected body stands for no new entry.
    ASSERT_EQ(got.size(), c.body.empty() ? 0u : 1u);
    if (!got.empty()) {
      EXPECT_EQ(got[0].body, c.body);
      EXPECT_EQ(got[0].get("TYP"), c.typ);
    }
    consistent();
  }
}

// A mail whose text is one of several alternatives (inside a mixed mail,
// or the mail itself) is forwarded with its plain text under the template,
// in place of the alternatives; attachments go along. Without a plain
// text the alternatives stay.
TEST_F(Forward, APlainTextAlternativeIsTheForwardedText)
{
  text("WEITER.DWS", "Passed on to you:\r\n");
  const std::string alt = "--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello plain\r\n"
                          "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hello html</p>\r\n--alt--\r\n";
  const std::string htmlonly = "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hello html</p>\r\n--alt--\r\n";
  const std::string png = "--mix\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                          "Content-Disposition: attachment; filename=\"dot.png\"\r\n\r\niVBORw0KGgo=\r\n--mix--\r\n";
  // Adds only the opening "mix" part around the inner text; png brings the next separator and the
  // closing "--mix--".
  auto mixed = [&](const std::string& inner) {
    return "--mix\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n" + inner + "\r\n" + png;
  };
  const struct {
    const char* name;
    std::string ctype, body;
    bool text, html, image;  // what the forwarded body holds
  } cases[] = {
      {"mixed with an alternative", "multipart/mixed; boundary=\"mix\"", mixed(alt), true, false, true},
      {"an alternative mail", "multipart/alternative; boundary=\"alt\"", alt, true, false, false},
      {"an alternative without plain text", "multipart/mixed; boundary=\"mix\"", mixed(htmlonly), false, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate message id for each import, alt1 to alt3, so that none repeats an earlier one.
    const std::string mid = "alt" + std::to_string(++n) + "@example.org";
    importzconnect({"EMP: otto@example.net", "ABS: maja@example.org", "BET: Alternatives", "EDA: 20261205120000W+0",
                    "MID: " + mid, "TYP: MIME", "MIME-Version: 1.0", "U-Content-Type: " + c.ctype},
                   c.body);
    dbgo(mbase, dbphysrecs(mbase));
    const std::size_t before = readbuffer(buffer("ZBOX.PP")).size();
    ASSERT_TRUE(weiterleit(wlForward, false));
    const auto got = newentries(before);
    ASSERT_EQ(got.size(), 1u);
    const std::string& b = got[0].body;
    const std::size_t tmpl = b.find("Passed on to you:");
    ASSERT_NE(tmpl, std::string::npos) << b;
    const std::size_t plain = b.find("Hello plain");
    // The test for npos is needed: npos is the largest value, so a missing text would otherwise
    // count as standing behind the template.
    EXPECT_EQ(plain != std::string::npos && plain > tmpl, c.text) << b;
    EXPECT_EQ(b.find("text/html") != std::string::npos, c.html) << b;
    EXPECT_EQ(b.find("image/png") != std::string::npos, c.image) << b;
    consistent();
  }
}

TEST_F(Forward, TheMausTauschRecipientTest)
{
  addpseudo("OTTO", "Otto Meier@MAUSBOX");
  struct Case {
    std::string in, out;
    bool ok;
  };
  // Blanks alone are refused and left unchanged. "otto" is found under the pseudonym OTTO and
  // replaced by its address. Spaces at the ends and around the "@" go, while the one inside "a b"
  // stays.
  const Case cases[] = {{"   ", "   ", false}, {"otto", "Otto Meier@MAUSBOX", true}, {" a b @ BOX ", "a b@BOX", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    // The counter runs on through the cases, so only its growth is compared: one sound for a
    // refusal, none otherwise.
    const int sounds = errsounds;
    EXPECT_EQ(testmausempf(s), c.ok);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(errsounds - sounds, c.ok ? 0 : 1);
  }
}

}  // namespace
}  // namespace dunrik::send::test

// Withdrawing and re-sending unsent messages: the entry leaves its buffer,
// the rows their unsent flags, and after every step the buffers pass the
// checker and agree with the flags.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "msgbase/store.h"
#include "nodelist/fidorequest.h"
#include "unsent_fixture.h"

namespace dunrik::send::test {
namespace {

using Unsent = UnsentTest;

// Three mails alike but for their ids and bodies are withdrawn one by one in different orders, so
// an entry is cut from the middle, the front and the end of the buffer. After each step the
// remaining bodies are compared with those expected: in the first case taking out the second mail
// must leave one and three.
TEST_F(Unsent, WithdrawingCutsExactlyTheRecordsEntry)
{
  struct Case {
    const char* name;
    std::vector<int> order;  // which of the three sends to withdraw, in turn
  };
  const Case cases[] = {{"middle, first, last", {1, 0, 2}}, {"last, middle, first", {2, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no buffer, so its three sends are the only entries in it.
    std::filesystem::remove(dir + "/ZBOX.PP");
    // Same subject, recipient and minute: only the id tells them apart.
    const int32_t recs[3] = {send("otto@example.net", "Same", "one\r\n"), send("otto@example.net", "Same", "two\r\n"),
                             send("otto@example.net", "Same", "three\r\n")};
    consistent();
    std::set<std::string> left = {"one\r\n", "two\r\n", "three\r\n"};
    const char* bodies[3] = {"one\r\n", "two\r\n", "three\r\n"};
    for (int i : c.order) {
      // unversandt works on the current record of the message base, so the row has to be selected
      // before each call.
      dbgo(mbase, recs[i]);
      errors.clear();
      // With both arguments false the message is only withdrawn: nothing is sent again and no
      // editor opens.
      unversandt(false, false);
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(unv(recs[i]), 0);
      // The row itself stays in the base. It loses the unsent flag and gets halteflags 2.
      EXPECT_EQ(halte(recs[i]), 2);
      left.erase(bodies[i]);
      std::set<std::string> got;
      for (const BufferMsg& m : readbuffer(buffer("ZBOX.PP"))) got.insert(m.body);
      EXPECT_EQ(got, left);
      consistent();
    }
    // The last entry took the buffer with it.
    EXPECT_FALSE(std::filesystem::exists(dir + "/ZBOX.PP"));
  }
}

TEST_F(Unsent, RefusalsAndAMessageInNoBuffer)
{
  struct Case {
    const char* name;
    // Changes the freshly sent row or its buffer into the state under test; it runs after the send
    // and before the call.
    std::function<void(int32_t rec)> prepare;
    bool edit;
    std::vector<int> errors;
    int32_t unsent;     // "unversandt" afterwards
    std::size_t entries;  // entries left in ZBOX.PP
  };
  const Case cases[] = {
      {"a sent message is no unsent one",
       [](int32_t rec) {
         dbgo(mbase, rec);
         dbwritenint(mbase, mb_unversandt, 0);
       },
       false, {619}, 0, 1},
      {"a message that may not be changed is not sent again",
       [](int32_t rec) {
         dbgo(mbase, rec);
         // Bit 0 still says unsent, and bit 1 is what forbids the change. Sending again is refused
         // with 620, and both the value 3 and the buffer entry stay.
         dbwritenint(mbase, mb_unversandt, 3);
       },
       true, {620}, 3, 1},
      {"a message in no buffer is withdrawn all the same",
       [this](int32_t) {
         // The real buffer is moved away and an empty one put in its place, so the row says unsent
         // while no buffer holds its entry. Error 622 is reported, yet the flag is cleared.
         std::filesystem::rename(dir + "/ZBOX.PP", dir + "/away");
         text("ZBOX.PP", "");
       },
       false, {622}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir + "/ZBOX.PP");
    const int32_t rec = send("otto@example.net", c.name, "text\r\n");
    c.prepare(rec);
    // Selected again because preparing the case may have moved the current record.
    dbgo(mbase, rec);
    errors.clear();
    unversandt(c.edit, false);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(unv(rec), c.unsent);
    EXPECT_EQ(readbuffer(buffer("ZBOX.PP")).size(), c.entries);
    if (c.unsent == 1) consistent();
    dbgo(mbase, rec);
    // The refused row still carries its unsent flag, while the next case deletes the buffer.
    // Clearing it keeps a row without an entry from being left behind.
    dbwritenint(mbase, mb_unversandt, 0);
  }
}

TEST_F(Unsent, ADamagedBufferIsReportedAndLeftAsItIs)
{
  // The header promises 999 bytes but only the five of "short" follow, so the entry runs past the
  // end of the file.
  const std::string junk = "EMP: x@y\r\nLEN: 999\r\n\r\nshort";
  text("AAAA.PP", junk);
  const int32_t rec = send("otto@example.net", "Behind", "text\r\n");
  dbgo(mbase, rec);
  unversandt(false, false);
  // The list is compared as a whole: the damaged file is named once, and neither the send nor the
  // rest of the withdrawal adds an error. The search goes on past that file, since the entry in
  // ZBOX.PP is still found and removed.
  EXPECT_EQ(errors, std::vector<int>{621});
  EXPECT_EQ(errortexts, std::vector<std::string>{"AAAA.PP"});
  EXPECT_EQ(buffer("AAAA.PP"), junk);
  EXPECT_FALSE(std::filesystem::exists(dir + "/ZBOX.PP"));
  EXPECT_EQ(unv(rec), 0);
}

TEST_F(Unsent, ACrosspostIsWithdrawnAndSentAgainWithAllItsCopies)
{
  for (const char* b : {"/T/ONE", "/T/TWO", "/T/THREE"}) addboardin(b, "ZBOX");
  // An unrelated mail in the same buffer, which must outlast both the sending again and the
  // withdrawal.
  send("otto@example.net", "Other", "stays\r\n");
  // Two further recipients for the next send, which then stores one row per board but a single
  // buffer entry with three EMP lines.
  next.sendempflist = {"/T/TWO", "/T/THREE"};
  // The row number returned is that of the last copy, so the three copies are last - 2 to last.
  const int32_t last = send("/T/ONE", "Cross", "cross\r\n");
  consistent();
  // Re-send: the copies go to the send procedure again; the old rows go.
  dbgo(mbase, last - 2);
  errors.clear();
  unversandt(true, false);
  EXPECT_TRUE(errors.empty());
  for (int32_t r = last - 2; r <= last; ++r) EXPECT_TRUE(dbdeleted(mbase, r)) << r;
  auto msgs = readbuffer(buffer("ZBOX.PP"));
  // The other mail and one new entry. The new one stands at the end, so msgs[1] is the crosspost.
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].all("EMP").size(), 3u);
  EXPECT_EQ(msgs[1].body, "cross\r\n");
  EXPECT_EQ(msgs[1].get("BET"), "Cross");
  consistent();
  // Withdraw: every copy row loses its flag.
  const int32_t now = dbphysrecs(mbase);
  // The new copies are taken to be the last three rows of the base.
  dbgo(mbase, now);
  unversandt(false, false);
  for (int32_t r = now - 2; r <= now; ++r) {
    EXPECT_EQ(unv(r), 0) << r;
    EXPECT_EQ(halte(r), 2) << r;
  }
  EXPECT_EQ(readbuffer(buffer("ZBOX.PP")).size(), 1u);
  consistent();
}

TEST_F(Unsent, ASentAgainMailReplacesTheOldRow)
{
  struct Case {
    const char* name;
    std::string body;
    bool binary;
    std::string typ;
  };
  // The binary body has a zero byte, hence the explicit length of 7. It must come back byte for
  // byte with TYP BIN, while a text has no TYP.
  const Case cases[] = {{"a text", "body\r\n", false, ""}, {"a binary", std::string("\x01\x00\xfe bin", 7), true, "BIN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendRequest a = args(true, text("again.txt", c.body), "otto@example.net", "Again");
    a.binary = c.binary;
    ASSERT_TRUE(dosend(a));
    // The new row may take the place of a deleted one.
    const int32_t rec = dbrecno(mbase);
    errors.clear();
    unversandt(true, false);
    EXPECT_TRUE(errors.empty());
    // Sending again stores a new row and deletes the old one, so the mail is not listed twice.
    EXPECT_TRUE(dbdeleted(mbase, rec));
    const auto msgs = readbuffer(buffer("ZBOX.PP"));
    ASSERT_EQ(msgs.size(), 1u) << buffer("ZBOX.PP");
    EXPECT_EQ(msgs[0].body, c.body);
    EXPECT_EQ(msgs[0].get("TYP"), c.typ);
    // Compared in upper case, so a change in the spelling of the address does not matter.
    EXPECT_EQ(upper437(msgs[0].get("EMP")), "OTTO@EXAMPLE.NET");
    consistent();
    // The new message is the current one, and can be withdrawn in turn.
    unversandt(false, false);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/ZBOX.PP"));
    consistent();
  }
}

TEST_F(Unsent, WithdrawingCrashMailTakesTheNodesCrashMark)
{
  const std::string empf = "Hein Bloed@2:240/5";
  // Presets for the next send: crash mail, with the box to use forced. It goes into a buffer named
  // after the node and not into that of the box.
  next.flcrash = true;
  next.forcebox = "2:240/1";
  ASSERT_TRUE(dosend(args(true, text("c.txt", "Crash\r\n"), empf, "Now")));
  const std::string cp = crashfile(empf);
  ASSERT_TRUE(std::filesystem::exists(dir + "/" + cp));
  // The check reads .CP buffers as well as .PP ones, so the crash entry is matched with its row.
  consistent();
  dbgo(mbase, dbphysrecs(mbase));
  unversandt(false, false);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + cp));
  // Besides the buffer, the crash mark has to leave the request file, or the node would stay
  // marked with no mail waiting.
  EXPECT_EQ(buffer("REQUEST.DAT").find(kCrashMarker), std::string::npos) << buffer("REQUEST.DAT");
  EXPECT_EQ(unv(dbphysrecs(mbase)), 0);
  consistent();
}

TEST_F(Unsent, ShrinkingABufferGoesThroughACopy)
{
  const std::string fn = text("B.PP", "0123456789");
  struct Case {
    std::int64_t from, len;
    bool ok;
    const char* after;
  };
  // The cases run on the same file, each on what the one before left. Cutting 3 bytes at 2 from
  // 0123456789 gives 0156789, 2 at 0 then gives 56789, and 2 at 3 gives 567. The last two ranges,
  // one past the end and one with a negative start, are refused and leave 567 as it is.
  const Case cases[] = {{2, 3, true, "0156789"}, {0, 2, true, "56789"}, {3, 2, true, "567"},
                        {2, 9, false, "567"}, {-1, 1, false, "567"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "+" + std::to_string(c.len));
    EXPECT_EQ(shrinkpuffer(fn, c.from, c.len), c.ok);
    EXPECT_EQ(buffer("B.PP"), c.after);
  }
  // No work file is left beside it.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("B.PP."), std::string::npos);
}

}  // namespace
}  // namespace dunrik::send::test

/*
 * Checks the subject helpers and the text search against tables of input and expected output. The
 * functions that change their argument get a fresh copy per row, so the table text stays intact
 * for the failure message. eq_betreff takes only the subject to compare and reads the other side
 * from the current mbase record, so a test calls record first. The search pattern travels through
 * the global txtseekkey, which has to be set before txtseek runs.
 */
#include "msgbase/subjects.h"

#include "../base/fixedclock.h"
#include "msgbase_testutil.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

TEST(Subjects, RecountStripsAndCounts)
{
  struct Case {
    const char* in;
    int32_t count;
    const char* bare;
  };
  // The count sums over all stripped prefixes: "Re: Re^3: AW:" gives 1 + 3 + 1 = 5. A number above
  // 99 or a missing one yields 0, yet the prefix is still removed. QPC: before DES: loses both,
  // while DES: before QPC: loses only the first.
  const Case cases[] = {
      {"Re: Re^3: AW: Hallo (war: Test)", 5, "Hallo"},
      {"Re^150: x", 0, "x"},
      {"Re^99: x", 99, "x"},
      {"Re^2 x", 2, "x"},
      {"Re^: x", 0, "x"},
      {"A: 1. A. AUF: x", 2, "x"},
      {"1.A.AUF: A.AUF x", 2, "x"},
      {"re : aw: x (was: y)", 2, "x"},
      {"AW:AW:AW: x", 3, "x"},
      {"Hallo (WAR: Test) (was: z)", 0, "Hallo"},
      {"QPC:DES:Re: x", 1, "x"},
      {"DES:QPC:x", 0, "QPC:x"},
      {"  Re:   ", 1, ""},
      {"", 0, ""},
      {"Reply", 0, "Reply"},
      {"Re^12345678901234567890: x", 0, "x"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(recount(s), c.count) << c.in;
    EXPECT_EQ(s, c.bare) << c.in;
  }
}

TEST(Subjects, ReplyText)
{
  struct Case {
    const char* in;
    bool rehochn;
    const char* out;
  };
  // With rehochn the old count goes up by one, so "Re^2:" becomes "Re^3:"; without it any count
  // collapses to a plain "Re:". "Re^99: Re:" adds up to 100, past the limit, and starts again at
  // "Re:".
  const Case cases[] = {
      {"Re^2: x", true, "Re^3: x"},    {"Re: x", true, "Re^2: x"},      {"Re: x", false, "Re: x"},
      {"x", true, "Re: x"},            {"Re^99: x", true, "Re^100: x"}, {"Re^99: Re: x", true, "Re: x"},
      {"AW: Re^4: x", false, "Re: x"}, {"QPC:Re: y", true, "Re^2: y"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    replytext(s, c.rehochn);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

class Subject : public MsgbaseTest {
 protected:
  // Leaves the new row as the current record, which is the one eq_betreff looks at.
  void record(const std::string& betreff, int32_t groesse)
  {
    addrec(10, 0, 0, groesse);
    dbwritenstr(mbase, mb_betreff, betreff);
    dbflush(mbase);
  }
};

TEST_F(Subject, EqBetreff)
{
  const std::string fifty = "Ein Betreff, der genau fuenfzig Zeichen lang ist!!";
  ASSERT_EQ(fifty.size(), 50u);
  record(fifty, 0x12A);
  EXPECT_TRUE(eq_betreff(fifty));  // the record keeps its first 40 characters
  // Trailing blanks do not count in the comparison. Cutting at 39 would therefore lose nothing
  // visible, which is why the mismatch below cuts at 38 and drops the "n" of "Zeichen" too.
  EXPECT_TRUE(eq_betreff(fifty.substr(0, 40) + "   "));
  EXPECT_FALSE(eq_betreff(fifty.substr(0, 38)));  // the 40th is a blank
  EXPECT_TRUE(eq_betreff("QPC:" + fifty));
  EXPECT_TRUE(eq_betreff("DES:" + fifty));
  EXPECT_FALSE(eq_betreff("XYZ:" + fifty));
  // An encrypted subject is matched by size instead of text: the hex digits 00012A equal the 0x12A
  // stored by record.
  EXPECT_TRUE(eq_betreff("*crypted* 00012A"));
  EXPECT_TRUE(eq_betreff("*crypted*00012a"));
  EXPECT_FALSE(eq_betreff("*crypted* 00012B"));

  record("kurz   ", 0);
  EXPECT_TRUE(eq_betreff("kurz"));
  EXPECT_FALSE(eq_betreff("*crypted* zzzzzz"));  // no number: no match with size 0
  EXPECT_FALSE(eq_betreff("*crypted*"));
}

TEST_F(Subject, NewDate)
{
  setfixedclock(2026, 12, 14, 15, 30, 0);
  // NEUES.DAT must not exist yet here, so the clock supplies the date.
  EXPECT_EQ(newdate(), ixdat("2612141530"));
  spit(path("NEUES.DAT"), "  2601020304 und mehr\r\nzweite Zeile\r\n");
  EXPECT_EQ(newdate(), ixdat("2601020304"));
  // An empty file gives 0 and does not fall back to the clock.
  spit(path("NEUES.DAT"), "");
  EXPECT_EQ(newdate(), 0);
  resetwallclock();
}

TEST(TxtSeek, Patterns)
{
  struct Case {
    std::string pattern, block;
    bool igcase, umlaut, found;
  };
  const std::string mueller = "Herr M\x9aLLER kommt";  // Ü
  // With umlaut set, one stored byte can stand for two pattern letters, so the 5 bytes of
  // "\x84rger" match the 6 letters of AERGER. "M*ER" fails on MUELLER because the run stops at the
  // first E, where an L follows instead of R.
  const Case cases[] = {
      {"MUELLER", mueller, false, true, true},
      {"MUELLER", "Herr M\x81ller kommt", false, true, true},  // ü folded to Ü
      {"MUELLER", mueller, false, false, false},
      {"MUELLER", "Herr Mueller", false, false, false},        // no folding
      {"MUELLER", "Herr Mueller", true, false, true},
      {"M*ER", "MUELLER", false, false, false},                // "*" binds to the first E
      {"M*LLER", "MUELLER", false, false, true},
      {"A*B", "xA\r\nBx", false, false, false},
      {"A*B", "xA und B", false, false, true},
      {"A*", "zzAb", false, false, true},
      {"A*", "zzA", false, false, true},  // a trailing "*" needs no byte
      {"A?C", "ABC", false, false, true},
      {"A?C", "AB", false, false, false},
      {"STRASSE", "Die Stra\xe1" "e hier", true, true, true},  // ß
      {"AERGER", "\x84rger ist", false, true, true},        // ä
      {"AERGER", "\x84rger", false, true, true},           // the whole block, shorter than the pattern
      {"AERGER", "Viel \x84rger", false, true, true},      // at the very end
      {"AERGER", "\x84rge", false, true, false},
      {"CAFE", "caf\x82", true, false, true},                 // é to E
      {"LONGER", "LONG", false, false, false},
      {"X", "", false, false, false},
  };
  for (const Case& c : cases) {
    // txtseek folds the buffer in place, so it must not work on the table's own text.
    std::string b = c.block;
    txtseekkey = c.pattern;
    EXPECT_EQ(txtseek(b.data(), b.size(), c.igcase, c.umlaut), c.found) << c.pattern << " in " << c.block;
  }
}

TEST(TxtSeek, FoldsTheCallersBlockAndSearchesLargeBlocks)
{
  std::string b = "m\x84rchen \x82t\xe9";
  txtseekkey = "NOPE";
  EXPECT_FALSE(txtseek(b.data(), b.size(), true, false));
  EXPECT_EQ(b, "M\x8eRCHEN ET\xe9");  // é to E; bytes without a pair stay

  // The match ends on the last byte of a block whose size no longer fits 16 bits; "ZIEL!!" would
  // need one byte more.
  std::string big(65536, 'x');
  big.replace(big.size() - 5, 5, "Ziel!");
  txtseekkey = "ZIEL!";
  EXPECT_TRUE(txtseek(big.data(), big.size(), true, false));
  txtseekkey = "ZIEL!!";
  EXPECT_FALSE(txtseek(big.data(), big.size(), true, false));
  // A "*" run never reads past the block.
  std::string tail = "xxAbcdef";
  txtseekkey = "A*Z";
  EXPECT_FALSE(txtseek(tail.data(), tail.size(), false, false));
}

}  // namespace
}  // namespace dunrik

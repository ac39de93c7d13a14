// Subject umlauts and the send forms' field checks, as tables.
#include "send/sendfields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/appservices.h"
#include "copy_fixture.h"
#include "ui/maske.h"

namespace dunrik::send {
namespace {

class SendFields : public test::CopyTest {
 protected:
  // A test that ends early can leave its mask open. Open masks are closed before the base fixture
  // is taken down.
  void TearDown() override
  {
    while (masks > 0) closemask();
    CopyTest::TearDown();
  }
};

TEST_F(SendFields, SubjectUmlauts)
{
  struct Case {
    std::uint8_t umlaute;
    // ukstring replaces umlauts only, while umlauttest also simplifies other accents, but only if
    // the text holds an umlaut: "Caf\x82" alone stays, with an umlaut behind it the result is
    // "Cafe ae". With umlaute at 0 or 2 nothing changes.
    std::string in, uk, test;  // after ukstring and after umlauttest
  } const cases[] = {
      {1, "Gr\x81\xE1" "e \x9A" "ber", "Gruesse Ueber", "Gruesse Ueber"},
      {1, "\x8E\x99\x9A\x84\x94\x81\xE1", "AeOeUeaeoeuess", "AeOeUeaeoeuess"},
      {1, "Caf\x82", "Caf\x82", "Caf\x82"},              // no umlaut: é stays
      {1, "Caf\x82 \x84", "Caf\x82 ae", "Cafe ae"},        // the search spelling takes é along
      {0, "Gr\x81\xE1" "e", "Gr\x81\xE1" "e", "Gr\x81\xE1" "e"},
      {2, "\x84", "\x84", "\x84"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    umlaute = c.umlaute;
    std::string s = c.in;
    ukstring(s);
    EXPECT_EQ(s, c.uk);
    // The second function needs the raw text again, because ukstring has already changed s in
    // place.
    s = c.in;
    EXPECT_TRUE(umlauttest(s));
    EXPECT_EQ(s, c.test);
  }
}

TEST_F(SendFields, DeferredDateAndFollowUpBoard)
{
  // The limit itself is allowed. An earlier date gives error 601 and is replaced by the limit. The
  // last two rows show that dates are compared, not texts: "01.01.27" passes and "31.12.25" does
  // not.
  min_send = ixdispdat("15.12.26");
  struct Case {
    std::string in;
    bool ok;
    std::string out;
  } const dates[] = {
      {"14.12.26", false, "15.12.26"},
      {"15.12.26", true, "15.12.26"},
      {"01.01.27", true, "01.01.27"},
      {"31.12.25", false, "15.12.26"},
  };
  for (const Case& c : dates) {
    errors.clear();
    std::string s = c.in;
    EXPECT_EQ(test_senddate(s), c.ok) << c.in;
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(errors, c.ok ? std::vector<int>{} : std::vector<int>{601});
  }
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"de.test", "/de.test"}, {"/Z/T", "/Z/T"}, {" x", "/ x"}}) {
    // firstslash leaves an empty name empty and adds a slash only where none leads. A leading
    // blank is kept, so " x" becomes "/ x".
    std::string s = in;
    firstslash(s);
    EXPECT_EQ(s, out);
  }
}

TEST_F(SendFields, SigningAndSendingTheOwnKeyExcludeEachOther)
{
  struct Case {
    bool sig;  // pgpo_sigtest (field 1) or pgpo_keytest (field 3)
    std::string typed, f1, f3;
    std::string f1after, f3after;
  } const cases[] = {
      {true, "J", "J", "J", "J", "N"},
      {true, "N", "N", "J", "N", "J"},  // switching off changes nothing
      {false, "J", "J", "J", "N", "J"},
      {false, "N", "J", "N", "J", "N"},
      {true, "J", "J", "N", "J", "N"},
  };
  for (const Case& c : cases) {
    std::string v1 = c.f1, v2 = "x", v3 = c.f3;
    openmask(1, 80, 1, 5, false);
    // The checks address fields by number, which follows the order of these calls: signing must be
    // field 1 and the key field 3. Field 2 shows that nothing else is touched.
    maddstring(1, 1, "sign", v1, 1, 1, "");
    maddstring(1, 2, "other", v2, 1, 1, "");
    maddstring(1, 3, "key", v3, 1, 1, "");
    std::string s = c.typed;
    EXPECT_TRUE(c.sig ? pgpo_sigtest(s) : pgpo_keytest(s));
    EXPECT_EQ(getfield(1), c.f1after);
    EXPECT_EQ(getfield(2), "x");
    EXPECT_EQ(getfield(3), c.f3after);
    closemask();
  }
}

}  // namespace
}  // namespace dunrik::send

// The parsers of single RFC header values: addresses, "To:" and "Cc:"
// lists, newsgroups, follow-ups, references, In-Reply-To and Received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/torvik/rfc_field_parsers.h"

namespace dunrik {
namespace {

using namespace zcrfc;

// Hands raw header values to the single parsers and compares the address, name, path or lists they
// deliver. The parsers return their results through reference arguments, often a whole THeader, so
// several tests fill these with old values first to tell replacing from appending and from leaving
// alone. Text a parser cannot use as structured data may be kept in uline, under its header name
// with "U-" in front.
TEST(RfcFieldParsers, AddressesTable)
{
  // An address in angle brackets wins and the text around it becomes the name. A route ends at its
  // colon: "@relay:user" leaves "user", which has no domain and gets "@invalid". Of a list the
  // first entry counts.
  struct Case {
    const char* value;
    const char* address;
    const char* name;
  } cases[] = {
      {"Joe Public <joe@x.org>", "joe@x.org", "Joe Public"},
      {"joe@x.org (Joe Public)", "joe@x.org", "Joe Public"},
      {"  \"Joe \\\"Q\\\" Public\" <joe@x.org>", "joe@x.org", "Joe \"Q\" Public"},
      {"\"A\" <a@b>", "a@b", "A"},                        // too short for the quoted-name rule
      {"\"back\\\\slash\" <a@b>", "a@b", "back\\\\slash"},  // only quotes are unescaped here
      {"<joe@x.org> Joe", "joe@x.org", "Joe"},
      {"<@relay1,@relay2:user@host>", "user@host", ""},
      {"Route <@relay:user>", "user@invalid", "Route"},
      {"plain@x.org", "plain@x.org", ""},
      {"<broken@x.org", "broken@x.org", ""},
      {"a@b (Eve), c@d (Carl)", "a@b", "Eve"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string address, name;
    getadr(c.value, address, name);
    EXPECT_EQ(address, c.address) << c.value;
    EXPECT_EQ(name, c.name) << c.value;
  }
  // Unlike getadr, unquote resolves the escaped backslash as well as the escaped quote, and takes
  // off the outer quotes.
  std::string q = "\"a\\\\b\\\"c\"";
  unquote(q);
  EXPECT_EQ(q, "a\\b\"c");
}

TEST(RfcFieldParsers, RecipientsAndCopies)
{
  // The address alone decides whether an entry has its domain; a bare
  // user gets the own site's, or keeps none for the caller to refuse.
  struct Case {
    // Commas inside quotes do not split the list, and empty entries are skipped. In a path with
    // "!" the last host before the user becomes the domain, host1!host2!user giving user@host2,
    // unless the user part already has an "@".
    const char* value;
    std::vector<std::string> want;
    std::vector<std::string> withsite;  // with the own site "own.site"
  } cases[] = {
      {"\"Doe, John\" <j@x.org>, b@y.org", {"j@x.org", "b@y.org"}, {"j@x.org", "b@y.org"}},
      {"host1!host2!user", {"user@host2"}, {"user@host2"}},
      {"host!user", {"user@host"}, {"user@host"}},
      {"bob", {"bob"}, {"bob@own.site"}},
      {"\"boss@example.org\" <alice>", {"alice"}, {"alice@own.site"}},
      {"boss@example.org <alice>", {"alice"}, {"alice@own.site"}},
      {"alice (boss@example.org)", {"alice"}, {"alice@own.site"}},
      {"Boss <gw!alice>", {"alice@gw"}, {"alice@gw"}},
      {"gw!bob@host", {"bob@host"}, {"bob@host"}},
      {"a@b,, c@d,", {"a@b", "c@d"}, {"a@b", "c@d"}},
      {"undisclosed-recipients:;", {}, {}},
  };
  for (const Case& c : cases) {
    for (const bool site : {false, true}) {
      THeader hd;
      // Old entries show that a value replaces the list even when it yields nobody, as
      // "undisclosed-recipients:;" does; the empty value further down leaves it alone.
      hd.empfaenger = {"old"};
      hd.xempf = {"old@x"};
      getempf(c.value, true, hd, site ? "own.site" : "");
      EXPECT_EQ(hd.xempf, site ? c.withsite : c.want) << c.value << site;
      EXPECT_TRUE(hd.empfaenger.empty());
    }
  }

  THeader hd;
  hd.xempf = {"keep@x"};
  getempf("", true, hd, "");  // an empty "To:" changes nothing
  // With false the value is no recipient: xempf stays as it was and the text is kept as a U-To
  // line.
  getempf("a@b", false, hd, "");
  EXPECT_EQ(hd.xempf, std::vector<std::string>{"keep@x"});
  EXPECT_EQ(hd.uline, std::vector<std::string>{"U-To: a@b"});

  THeader cc;
  // "x" has no "@" and is dropped; both ways of writing a name come out as address and name in
  // parentheses.
  getkops("x, bob@x.org (Bob), Carl <c@y.org>", cc);
  EXPECT_EQ(cc.uline, (std::vector<std::string>{"KOP: bob@x.org (Bob)", "KOP: c@y.org (Carl)"}));
}

TEST(RfcFieldParsers, NewsgroupsAndFollowups)
{
  // The old entry must be gone afterwards: the groups replace the list and are not appended.
  TStringList list = {"/old"};
  getnewsgroupsline("de.test, alt.test (comment)", list);
  EXPECT_EQ(list, (TStringList{"/de/test", "/alt/test"}));
  EXPECT_EQ(forumn_rfc2zc("de.Comp.misc"), "/de/Comp/misc");

  bool pm = false;
  // The calls share list and pm. "poster" empties the list and sets pm, and the groups in the next
  // call must clear pm again.
  getfollowup("poster", list, pm);
  EXPECT_TRUE(pm);
  EXPECT_TRUE(list.empty());
  getfollowup("de.a,de.b", list, pm);
  EXPECT_FALSE(pm);
  EXPECT_EQ(list, (TStringList{"/de/a", "/de/b"}));
  getfollowup("someone@x.org", list, pm);  // changes nothing
  EXPECT_EQ(list, (TStringList{"/de/a", "/de/b"}));
  EXPECT_FALSE(pm);
}

TEST(RfcFieldParsers, ReferencesAndInReplyTo)
{
  THeader hd;
  // An id that stands twice keeps its last place, so a@x comes after b@x. Comments, loose words
  // and the empty "<>" give no entry, while the unclosed "<e@x" still counts.
  getreferences("<a@x> <b@x>\t<a@x> (old) <c@x><d@x> junk <> <e@x", hd);
  EXPECT_EQ(hd.references, (TStringList{"b@x", "a@x", "c@x", "d@x", "e@x"}));

  struct Case {
    const char* value;
    const char* inreplyto;
    std::vector<std::string> uline;
  } cases[] = {
      {"<id@x.org> (message of ...)", "id@x.org", {}},
      {"Your message <a b@x>", "", {}},
      {"<noat>", "", {}},
      {"your mail of yesterday", "", {"U-In-Reply-To: your mail of yesterday"}},
  };
  // Brackets around something that is no id give nothing at all; a value without brackets is kept
  // as a raw line.
  for (const Case& c : cases) {
    THeader h;
    getinreplyto(c.value, h);
    EXPECT_EQ(h.inreplyto, c.inreplyto) << c.value;
    EXPECT_EQ(h.uline, c.uline) << c.value;
  }
}

TEST(RfcFieldParsers, Received)
{
  THeader hd;
  // The path starts with the receiving host, followed by the one it came from.
  getreceived("from hosta by hostb; Sun, 3 Jan 1999 10:15:00 +0100", "Received: from hosta by hostb; Sun", false, hd);
  EXPECT_EQ(hd.pfad, "hostb!hosta");
  EXPECT_EQ(hd.uline, std::vector<std::string>{"U-Received: from hosta by hostb; Sun"});
  EXPECT_EQ(hd.envemp, "");
  // The next (older) line whose "by" host is where the path ends already.
  getreceived("from hostc (hostc [1.2.3.4]) by HOSTA with SMTP for <me@y>;", "Received: x", true, hd);
  // HOSTA equals the end of the path, case aside, so it is not added twice and hostc alone is
  // appended.
  EXPECT_EQ(hd.pfad, "hostb!hosta!hostc");
  EXPECT_EQ(hd.envemp, "<me@y>");
}

}  // namespace
}  // namespace dunrik
